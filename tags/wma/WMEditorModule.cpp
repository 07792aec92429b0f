// The module's one exported symbol: the entry point the program looks up by name once it has
// loaded the module.
#include "tags/wma/WMMetadataEditor.h"

extern "C" __attribute__((visibility("default"))) cuiyu::wma::HRESULT WMCreateEditor(
    cuiyu::FileSystem& fs, std::unique_ptr<cuiyu::wma::IWMMetadataEditor>* ppEditor) {
    return cuiyu::wma::createTagLibEditor(fs, ppEditor);
}
