// Keyed archiving throughput: documents are archived on every save and unarchived on every open,
// so a large drawing is a graph of many small objects sharing a few others (styles, colours).
#include <benchmark/benchmark.h>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

#include <QCoreApplication>

namespace {

// Node count of each graph. It also scales iterations in SetItemsProcessed, so the items rate
// counts nodes.
constexpr int kNodeCount = 100000;

// The one object every node shares. Encoding and decoding must use the same keys, "name" and
// "width".
class Style
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Style)
public:
    QString name = QStringLiteral("default");
    double width = 1.5;
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        coder.encodeString(name, QStringLiteral("name"));
        coder.encodeDouble(width, QStringLiteral("width"));
    }
    void initWithCoder(pf::KeyedUnarchiver& coder) override
    {
        name = coder.decodeString(QStringLiteral("name"));
        width = coder.decodeDouble(QStringLiteral("width"));
    }
};

// Each field is stored under a fixed key. style is encoded as an object reference, so the archiver
// meets the same Style once per node, 100,000 times.
class Node
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(Node)
public:
    qint64 index = 0;
    bool visible = true;
    QPointF position;
    QString label;
    pf::Ref<pf::Object> style;
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        coder.encodeInt64(index, QStringLiteral("index"));
        coder.encodeBool(visible, QStringLiteral("visible"));
        coder.encodePoint(position, QStringLiteral("position"));
        coder.encodeString(label, QStringLiteral("label"));
        coder.encodeObject(style, QStringLiteral("style"));
    }
    void initWithCoder(pf::KeyedUnarchiver& coder) override
    {
        index = coder.decodeInt64(QStringLiteral("index"));
        visible = coder.decodeBool(QStringLiteral("visible"));
        position = coder.decodePoint(QStringLiteral("position"));
        label = coder.decodeString(QStringLiteral("label"));
        style = coder.decodeObjectForKey(QStringLiteral("style"));
    }
};

// Root of the graph. Its nodes are variants wrapping node references, archived as a single
// property-list value.
class NodeList
    : public pf::Object
    , public pf::Coding {
    PF_CLASS(NodeList)
public:
    QVariantList nodes;
    void encodeWithCoder(pf::KeyedArchiver& coder) const override
    {
        coder.encodePropertyListValue(nodes, QStringLiteral("nodes"));
    }
    void initWithCoder(pf::KeyedUnarchiver& coder) override
    {
        nodes = coder.decodePropertyListValue(QStringLiteral("nodes")).toList();
    }
};

} // namespace

// Each class is registered with pf::Object as its superclass and with the coding protocol,
// matching the pf::Coding base in its C++ declaration.
PF_DEFINE_CLASS(Style, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS(Node, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}
PF_DEFINE_CLASS(NodeList, pf::Object)
{
    b.protocol(pf::kCodingProtocol);
}

namespace {

// Builds 100,000 nodes sharing a single Style. Every third node, starting at index 0, is hidden.
// Positions follow the index: i = 4 gives (2, -1) and the label "node 4".
pf::Ref<NodeList> makeGraph()
{
    auto style = std::make_shared<Style>();
    auto list = std::make_shared<NodeList>();
    list->nodes.reserve(kNodeCount);
    for (int i = 0; i < kNodeCount; ++i) {
        auto node = std::make_shared<Node>();
        node->index = i;
        node->visible = i % 3 != 0;
        node->position = QPointF(i * 0.5, i * -0.25);
        node->label = QStringLiteral("node %1").arg(i);
        node->style = style;
        list->nodes.append(pf::toVariant(node));
    }
    return list;
}

} // namespace

// The graph is built once, outside the timed loop, so only archiving is measured. bytes keeps the
// size of the last archive and is reported as a counter.
static void BM_ArchiveGraph(benchmark::State& state)
{
    // range(0) carries the format enum as an int, as the registration below passes it.
    const auto format = pf::PropertyListFormat(state.range(0));
    const pf::Ref<NodeList> graph = makeGraph();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = pf::KeyedArchiver::archivedData(graph, format);
        bytes = data.size();
        // Keeps the archived data from being dropped as unused.
        benchmark::DoNotOptimize(data.constData());
    }
    state.counters["archive_bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
// Runs once with the binary format and once with XML, on the same graph.
BENCHMARK(BM_ArchiveGraph)
    ->Arg(int(pf::PropertyListFormat::Binary))
    ->Arg(int(pf::PropertyListFormat::XML))
    ->Unit(benchmark::kMillisecond);

// The data is archived once before timing, and each iteration decodes the whole graph.
static void BM_UnarchiveGraph(benchmark::State& state)
{
    const auto format = pf::PropertyListFormat(state.range(0));
    const QByteArray data = pf::KeyedArchiver::archivedData(makeGraph(), format);
    for (auto _ : state) {
        pf::Error error;
        const auto graph = pf::KeyedUnarchiver::unarchiveObjectOfClass<NodeList>(data, &error);
        // A failed decode or a wrong node count stops the run with the error's description instead
        // of timing a partial result.
        if (!graph || graph->nodes.size() != kNodeCount) {
            state.SkipWithError(qPrintable(error.description()));
            break;
        }
        benchmark::DoNotOptimize(graph.get());
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_UnarchiveGraph)
    ->Arg(int(pf::PropertyListFormat::Binary))
    ->Arg(int(pf::PropertyListFormat::XML))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The application object is made before the benchmarks and lives until main returns.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
