/*
 * Keeps one process-wide table of OpenGL pointers and fills it through SDL. The lookups depend on
 * the current context, so one must be current before loading.
 */
#include "platform/window/GlApi.h"

#include <SDL2/SDL.h>

namespace plat {

namespace {
GlApi& table()
{
    static GlApi api;
    return api;
}
}  // namespace

const GlApi& gl()
{
    return table();
}

void* glProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

bool loadGlApi(GlApi& api)
{
    bool complete = true;
// A missing core function clears the flag but does not stop the lookups, so the other pointers are
// still filled.
#define PLAT_GL_LOAD_CORE(name, symbol)                                                                                \
    api.name = reinterpret_cast<decltype(api.name)>(glProcAddress(#symbol));                                           \
    if (!api.name) complete = false;
// Does not touch the flag.
#define PLAT_GL_LOAD_EXTENDED(name, type, symbol) api.name = reinterpret_cast<type>(glProcAddress(#symbol));
    PLAT_GL_CORE_FUNCTIONS(PLAT_GL_LOAD_CORE)
    PLAT_GL_EXTENDED_FUNCTIONS(PLAT_GL_LOAD_EXTENDED)
#undef PLAT_GL_LOAD_CORE
#undef PLAT_GL_LOAD_EXTENDED
    api.loaded = complete;
    return complete;
}

bool loadCurrentGlApi()
{
    return loadGlApi(table());
}

}  // namespace plat
