// The registrations of this game's shot engine: its shot contexts and the
// descriptions of the 87 elements.

#include "ICE/runtime/common/ICEContext.hpp"
#include "ICE/runtime/common/ICEElements.hpp"

namespace ICE {

// Expands two table files into registration calls: each element row becomes a new ICEElementDesc
// handed to TheICEElementManager, and each context row that passes the id test a new ICEContext
// handed to TheICEContextManager. A macro's parameters must match its table's columns in number
// and order.
void RegisterElements() {
#define ICE_ELEMENT(id, tag, display, channel, kind, type, bits, def, min, max, cubic, tangent, tokensType,  \
                    tokens, count)                                                                           \
    TheICEElementManager.RegisterElementDesc(                                                                \
        id, new ICEElementDesc(tag, display, channel, kind, type, bits, def, min, max, cubic, tangent,       \
                               eICE_INPUT_ANALOG, 0, 0, 1.0f, 0.0f, 0.0f, tokensType, tokens, count, false,  \
                               false));
#include "ICE/runtime/user/plugins/ICEElementTable.inc"
#undef ICE_ELEMENT
}

void RegisterContext() {
// Rows with an id of 1000 or more register nothing. The name column is accepted but not passed on.
#define ICE_CONTEXT(id, name, text, chunk, scene, internal)                                                  \
    if (id < 1000)                                                                                           \
        TheICEContextManager.RegisterContext(new ICEContext(id, text, chunk, scene, internal));
#include "ICE/runtime/user/plugins/ICEContextTable.inc"
#undef ICE_CONTEXT
}

} // namespace ICE
