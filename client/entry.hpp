#pragma once
// The extension entry, the one symbol the shared library exports. Declared here for the programs that link
// the extension in (tests, benchmarks) and hand the entry to the stand-in engine themselves.
#include "binding/extension_interface.h"

extern "C" GDExtensionBool zun_extension_entry(GDExtensionInterfaceGetProcAddress p_get_proc_address,
                                               GDExtensionClassLibraryPtr p_library,
                                               GDExtensionInitialization* r_initialization);
