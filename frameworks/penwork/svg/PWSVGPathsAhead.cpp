#include "frameworks/penwork/svg/PWSVGPathsAhead.h"

#include "frameworks/penwork/svg/PWSVGElement.h"

#include "platform/graphics/BezierPath.h"
#include "platform/graphics/GeomSharedState.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void PWSVGPathsAhead::readAhead(const PWSVGElement& root, qsizetype mostChars, const Reader& read)
{
    struct Job {
        const PWSVGElement* element;
        QString data;
        pf::Ref<pf::BezierPath> path;
    };
    std::vector<Job> jobs;
    // Iterative, as deep documents cost no stack.
    std::vector<const PWSVGElement*> pending{&root};
    while (!pending.empty()) {
        const PWSVGElement* node = pending.back();
        pending.pop_back();
        if (node->name == u"path") {
            const QString data = node->attribute(QStringLiteral("d"));
            if (data.size() >= kLongData && data.size() <= mostChars)
                jobs.push_back({node, data, nullptr});
        }
        for (const auto& child : node->children)
            if (child && !child->isText())
                pending.push_back(child.get());
    }
    // A single long path gains nothing from another thread.
    if (jobs.size() < 2)
        return;

    // Arcs become cubics through lib2geom, on every thread at once.
    pf::GeomSharedState::prepare();
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i].path = read(jobs[i].data);
            } catch (...) {
                jobs[i].path = nullptr; // read again in its place, which reports what went wrong
            }
        }
    };
    const size_t threads = size_t(std::max(1, QThread::idealThreadCount()));
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < std::min(threads, jobs.size()); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads there are read the rest
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (Job& job : jobs)
        if (job.path)
            m_paths.insert(job.element, std::move(job.path));
}

pf::Ref<pf::BezierPath> PWSVGPathsAhead::take(const PWSVGElement& element)
{
    return m_paths.take(&element);
}
