#include <string_view>

#include "tags/wma/WMMetadataEditor.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace cuiyu::wma {

namespace {

#ifndef _WIN32
// The editor lives in a module file with TagLib and the C++ run-time library it needs; loading
// them costs more than listing a card of a few hundred MP3s, so only a WMA file loads them. The
// file lies in the package's library folder, found from the program's own place; a test program
// finds it through its run path.
WMCreateEditorProc loadEditorModule() {
    static const WMCreateEditorProc entry = []() -> WMCreateEditorProc {
        void* handle = ::dlopen(CUIYU_WMA_EDITOR_MODULE_FROM_PROGRAM, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            handle = ::dlopen(CUIYU_WMA_EDITOR_MODULE, RTLD_NOW | RTLD_LOCAL);
        }
        if (!handle) {
            return nullptr;
        }
        return reinterpret_cast<WMCreateEditorProc>(::dlsym(handle, "WMCreateEditor"));
    }();
    return entry;
}
#endif

}  // namespace

const WMModule* WMLoadModule() {
#ifdef _WIN32
    static const WMModule module{&createTagLibEditor};
#else
    static const WMModule module{nullptr, &loadEditorModule};
#endif
    return &module;
}

bool WMModuleLoaded(const WMModule* module) {
    return module && (!module->loadEntry || module->loadEntry());
}

WMCreateEditorProc WMGetProcAddress(const WMModule* module, const char* procName) {
    if (!module || !procName || std::string_view(procName) != "WMCreateEditor") {
        return nullptr;
    }
    return module->loadEntry ? module->loadEntry() : module->createEditor;
}

}  // namespace cuiyu::wma
