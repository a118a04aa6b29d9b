/*
 * Keeps a thread-local stack of scopes, each tied to one object. Inside a matching scope,
 * renderingPathOf fetches the path once and shares it; outside any, each call asks the object
 * again. Scopes must end in reverse order of creation.
 */
#include "frameworks/penwork/styles/PWRenderingPathScope.h"

namespace {

thread_local PWRenderingPathScope* t_innermost = nullptr;

} // namespace

PWRenderingPathScope::PWRenderingPathScope(const PWRenderable& object) : m_object(object), m_outer(t_innermost)
{
    t_innermost = this;
}

PWRenderingPathScope::~PWRenderingPathScope()
{
    t_innermost = m_outer;
}

pf::Ref<pf::BezierPath> PWRenderingPathScope::renderingPathOf(const PWRenderable& object)
{
    for (PWRenderingPathScope* scope = t_innermost; scope; scope = scope->m_outer) {
        if (&scope->m_object != &object)
            continue;
        if (!scope->m_path)
            scope->m_path = object.renderingPath();
        return scope->m_path;
    }
    return object.renderingPath();
}
