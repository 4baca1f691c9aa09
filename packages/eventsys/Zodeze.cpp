/*
 * Handlers are grouped by port and message kind. The pair is packed into one 64-bit key, and a
 * probing hash table maps that key to the PortMessage whose vector holds the handlers. Registering
 * also records handle and pair in a second map, through which Destroy and SetIDFilter find a
 * handle's registrations. A send looks up the pair, calls the matching handlers, then frees the
 * PortMessage if none is left. A queued message travels as an EPostman event, whose destructor
 * performs the send. Init must run first: until then sends do nothing and registering returns the
 * null handle.
 */
#include "eventsys/Zodeze.hpp"

#include <new>

#include "Generated/Messages/MessageRegistry.hpp"
#include "Nokra/bDebug.hpp"
#include "Nokra/bPrintf.hpp"
#include "eventsys/ZodezeSystem.hpp"

namespace Zodeze {

// Starts at 1 because key 0 is the null handle and also marks a dead slot in a handler vector.
uint32_t Handler::mKeyNext = 1;
// Counts registrations, not handles: one handle added to two ports counts as 2, and destroying it
// takes both off.
unsigned TotalNumZodezeHandlers = 0;
System *System::mObj = nullptr;

using EventSys::Internal::RuntimeAlloc;
using EventSys::Internal::RuntimeFree;
using EventSys::Internal::StlAllocator;

// --- PortMessage -------------------------------------------------------

PortMessage::PortMessage() : mHandlers(StlAllocator<Handler>("Zodeze::PortMessage")) {
    // The doubling in RegisterHandler relies on this: a capacity of 0 would stay 0.
    mHandlers.reserve(8);
}

void PortMessage::RegisterHandler(const Handler &handler) {
    if (mHandlers.size() == mHandlers.capacity())
        mHandlers.reserve(mHandlers.capacity() * 2);
    mHandlers.push_back(handler);
}

// Takes out only the first slot with the handle. Destroy calls this once per recorded
// registration, so a handle added twice here goes in two calls; a slot whose key was cleared no
// longer matches the second time.
void PortMessage::UnregisterHandler(HHANDLER handle) {
    for (size_t i = 0; i < mHandlers.size(); ++i) {
        if (mHandlers[i].mKey != handle)
            continue;
        if (mDelivering > 0) {
            // A delivery is walking the vector: leave the slot, dead.
            mHandlers[i].mKey = HHANDLER{};
            ++mRemoved;
        } else {
            mHandlers.erase(mHandlers.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void PortMessage::SetIDFilter(HHANDLER handle, bool filter) {
    // Every copy of the handle here: it may be registered twice on one pair.
    for (Handler &h : mHandlers) {
        if (h.mKey == handle)
            h.mNoFilter = !filter;
    }
}

void PortMessage::HandleMessage(const Message &message) {
    // A counter rather than a flag, since a handler may send the same kind to the same port again.
    // Slots must keep their places until the outermost walk has ended.
    ++mDelivering;
    // Handlers registered during this delivery wait for the next message.
    const size_t count = mHandlers.size();
    for (size_t i = 0; i < count && i < mHandlers.size(); ++i) {
        if (mHandlers[i].mKey == HHANDLER{})
            continue;
        // A copy: the call may grow the vector.
        Handler h = mHandlers[i];
        // A handler filled with id 5 gets only messages with mID 5 until its filter is switched
        // off; the kind has to match either way.
        if (h.mKind == message.mKind && (h.mID == message.mID || h.mNoFilter))
            h.CallFn(&message, &h);
    }
    --mDelivering;
}

void PortMessage::Print() const {
    for (const Handler &h : mHandlers) {
        if (h.mKey == HHANDLER{})
            continue;
        const MessageDef *def = Registry::LookupMessage(h.mKind);
        bPrintf("Zodeze: handler %u for %s (0x%08X), id %u%s\n", static_cast<unsigned>(h.mKey),
                def && def->Name ? def->Name : "an unknown message", h.mKind.Value, h.mID,
                h.mNoFilter ? ", any id" : "");
    }
}

// Squeezes out the slots that were cleared during a delivery. Live handlers keep their relative
// order, which is the order they are called in: live, dead, live becomes the old slots 0 and 2.
void PortMessage::Compact() {
    if (mDelivering > 0 || mRemoved == 0)
        return;
    size_t out = 0;
    for (size_t i = 0; i < mHandlers.size(); ++i) {
        if (mHandlers[i].mKey != HHANDLER{})
            mHandlers[out++] = mHandlers[i];
    }
    mHandlers.erase(mHandlers.begin() + static_cast<std::ptrdiff_t>(out), mHandlers.end());
    mRemoved = 0;
}

// --- System ------------------------------------------------------------

System::System() : mPortKeyMap(StlAllocator<std::pair<const HHANDLER, PortKey>>("Zodeze::System")) {
    Rebuild(kInitialNodes);
}

namespace {

// The 32 bits of v at the even bit positions of the result.
uint64_t SpreadBits(uint32_t v) {
    // Each step halves the size of the groups and moves the upper half of each group left, until
    // single bits stand two apart. For v = 3 nothing changes until the last step: (3 | 6) & 5
    // gives 5, binary 101.
    uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x | (x << 2)) & 0x3333333333333333ull;
    x = (x | (x << 1)) & 0x5555555555555555ull;
    return x;
}

} // namespace

// Interleaving loses no bits, so different pairs never share a key. Port 3 and kind 1 give 5 | (1
// << 1) = 7. The low 32 bits, which choose the table slot, hold the low 16 bits of both hashes, so
// port and kind both affect the slot.
uint64_t System::CreateKey(EventSys::Hash32 port, EventSys::Hash32 kind) {
    // Port bits at the even positions, kind bits at the odd ones.
    return SpreadBits(port.Value) | (SpreadBits(kind.Value) << 1);
}

PortMessage *System::FindPortMessage(uint64_t key) const {
    if (key == 0 || mNodeCount == 0)
        return nullptr;
    uint32_t home = static_cast<uint32_t>(key) % mNodeCount;
    // mMax belongs to the home slot and is the farthest distance at which a key with that home was
    // placed. An empty node does not end the search, because a removal may have left a hole before
    // the wanted entry.
    for (uint32_t d = 0; d <= mNodes[home].mMax && d < mNodeCount; ++d) {
        const Node &n = mNodes[(home + d) % mNodeCount];
        if (n.mPtr && n.mKey == key)
            return n.mPtr;
    }
    return nullptr;
}

// Puts the entry in the first free node from its home on, wrapping at the end. With 8 nodes and
// low key bits 13 the home is 5; if 5 and 6 are taken it lands in 7 and the mMax of node 5 becomes
// at least 2. There is no check for a key already present, so callers look it up first.
bool System::Insert(Node *nodes, uint32_t count, uint64_t key, PortMessage *pm) {
    uint32_t home = static_cast<uint32_t>(key) % count;
    for (uint32_t d = 0; d < count; ++d) {
        Node &n = nodes[(home + d) % count];
        if (n.mPtr)
            continue;
        // Nothing has been written yet, so the caller can rebuild a larger table and try again.
        if (d > kMaxProbe)
            return false;
        n.mKey = key;
        n.mPtr = pm;
        if (d > nodes[home].mMax)
            nodes[home].mMax = d;
        return true;
    }
    return false;
}

// Moves the entries to a new table of at least count nodes, adding one node after each attempt in
// which an entry would land too far from its home. Only pointers move, so a PortMessage stays at
// its address while a handler that is running registers others.
void System::Rebuild(uint32_t count) {
    for (;; ++count) {
        Node *nodes = static_cast<Node *>(RuntimeAlloc(sizeof(Node) * count, "Zodeze::System::TablePolicy"));
        for (uint32_t i = 0; i < count; ++i)
            nodes[i] = Node{0, nullptr, 0};
        bool ok = true;
        for (uint32_t i = 0; i < mNodeCount && ok; ++i) {
            if (mNodes[i].mPtr)
                ok = Insert(nodes, count, mNodes[i].mKey, mNodes[i].mPtr);
        }
        if (ok) {
            // The old table is released only once the new one holds every entry, since a failed
            // attempt has to read it again.
            if (mNodes)
                RuntimeFree(mNodes, sizeof(Node) * mNodeCount, "Zodeze::System::TablePolicy");
            mNodes = nodes;
            mNodeCount = count;
            return;
        }
        RuntimeFree(nodes, sizeof(Node) * count, "Zodeze::System::TablePolicy");
    }
}

void System::AddPortMessage(uint64_t key, PortMessage *pm) {
    if (mEntryCount + 1 > mNodeCount)
        Rebuild(mNodeCount + 1);
    // Even with a free node the probe limit can refuse the key, and growing changes the homes.
    while (!Insert(mNodes, mNodeCount, key, pm))
        Rebuild(mNodeCount + 1);
    ++mEntryCount;
}

void System::RemovePortMessage(uint64_t key) {
    if (key == 0 || mNodeCount == 0)
        return;
    uint32_t home = static_cast<uint32_t>(key) % mNodeCount;
    for (uint32_t d = 0; d <= mNodes[home].mMax && d < mNodeCount; ++d) {
        Node &n = mNodes[(home + d) % mNodeCount];
        if (n.mPtr && n.mKey == key) {
            // The home's mMax stays as it is: it may now be larger than needed, which costs a few
            // probes but hides no entry.
            n.mPtr = nullptr;
            n.mKey = 0;
            --mEntryCount;
            return;
        }
    }
}

// The pm must be the one stored under key. During a delivery this does nothing, because the walk
// still uses the vector; the Send that started the outermost delivery calls it again afterwards.
// The caller must not use pm after this call.
void System::ReleaseIfEmpty(uint64_t key, PortMessage *pm) {
    if (pm->Delivering())
        return;
    pm->Compact();
    if (pm->LiveCount() != 0)
        return;
    RemovePortMessage(key);
    // The object was built by placement new in runtime memory, so it is destroyed by hand before
    // its bytes go back.
    pm->~PortMessage();
    RuntimeFree(pm, sizeof(PortMessage), "Zodeze::PortMessage");
}

void Init() {
    if (System::mObj)
        return;
    void *mem = RuntimeAlloc(sizeof(System), "Zodeze::System");
    System::mObj = new (mem) System();
}

// --- Message -----------------------------------------------------------

void Message::Send(EventSys::Hash32 port) {
    mPort = port;
    System *sys = System::mObj;
    if (!sys)
        return;
    uint64_t key = System::CreateKey(port, mKind);
    PortMessage *pm = sys->FindPortMessage(key);
    if (!pm)
        return;
    pm->HandleMessage(*this);
    // Removals made by the handlers take effect now that the walk is over.
    sys->ReleaseIfEmpty(key, pm);
}

void Message::Enqueue(EventSys::Hash32 port, int queue) {
    // Set before the copy is made, because the queued copy finds its destination in its own mPort.
    mPort = port;
    EPostman::Create(this, queue);
}

void Message::PostOwningTexts(EventSys::Hash32 port, const uint32_t *textOffsets, unsigned count) {
    mPort = port;
    EPostman::Create(this, 0, textOffsets, count);
}

void Message::Dispatch(EventSys::Hash32 port, bool queued) {
    if (queued)
        Enqueue(port, 0);
    else
        Send(port);
}

// --- StaticData --------------------------------------------------------

void *StaticData::operator new(size_t size) {
    return RuntimeAlloc(size, "Zodeze::StaticData");
}

void StaticData::operator delete(void *p, size_t size) {
    if (p)
        RuntimeFree(p, size, "Zodeze::StaticData");
}

bool StaticData::IsOf(const StaticData *data, const MessageDef &def) {
    if (!data) {
        bPrintf("Zodeze: %s: no static data to deliver\n", def.Name);
        return false;
    }
    if (data->fMessageKind.Value != def.Kind) {
        const MessageDef *other = Registry::LookupMessage(data->fMessageKind);
        bPrintf("Zodeze: %s refuses static data of another kind, 0x%08X (%s); nothing sent\n", def.Name,
                data->fMessageKind.Value, other && other->Name ? other->Name : "unknown");
        return false;
    }
    return true;
}

// Null passes here, as IsOf is the check that refuses it. A record larger than the definition
// needs is accepted too.
bool StaticData::HasSize(const StaticData *data, uint32_t size, const MessageDef &def) {
    if (data && size < def.StaticDataSize) {
        bPrintf("Zodeze: %s refuses a static-data record of %u bytes (it needs %u); nothing sent\n", def.Name,
                size, def.StaticDataSize);
        return false;
    }
    return true;
}

// --- Handler -----------------------------------------------------------

HHANDLER Handler::_AddToPort(EventSys::Hash32 port) const {
    System *sys = System::mObj;
    // Checked before anything is allocated, so a refused handler leaves no empty PortMessage
    // behind.
    if (mKey == HHANDLER{} || !bAssert(sys != nullptr))
        return HHANDLER{};
    uint64_t key = System::CreateKey(port, mKind);
    PortMessage *pm = sys->FindPortMessage(key);
    if (!pm) {
        void *mem = RuntimeAlloc(sizeof(PortMessage), "Zodeze::PortMessage");
        pm = new (mem) PortMessage();
        sys->AddPortMessage(key, pm);
    }
    // One record per registration, so that Destroy reaches every copy.
    sys->GetPortKeyMap().insert({mKey, PortKey{key, pm}});
    pm->RegisterHandler(*this);
    ++TotalNumZodezeHandlers;
    return mKey;
}

namespace {

struct UntypedHandler {
    void (*Handler)(const Message &);
};

// Unpacks the function pointer that Create stored in the handler's buffer, so untyped handlers are
// called through the same CallFn as typed ones.
void CallUntyped(const Message *message, Handler *handler) {
    handler->Load<UntypedHandler>().Handler(*message);
}

} // namespace

HHANDLER Handler::Create(EventSys::Hash32 port, void (*fn)(const Message &), EventSys::Hash32 kind,
                         uint32_t id) {
    if (!fn)
        return HHANDLER{};
    return Fill(UntypedHandler{fn}, &CallUntyped, kind, id)._AddToPort(port);
}

void Handler::Destroy(HHANDLER handle) {
    System *sys = System::mObj;
    if (handle == HHANDLER{} || !sys)
        return;
    auto range = sys->GetPortKeyMap().equal_range(handle);
    for (auto it = range.first; it != range.second;) {
        // Copied out first, because erasing the record invalidates it.
        PortKey pk = it->second;
        it = sys->GetPortKeyMap().erase(it);
        pk.pm->UnregisterHandler(handle);
        --TotalNumZodezeHandlers;
        // Only frees the pair when no handler (and so no other record) is left.
        sys->ReleaseIfEmpty(pk.key, pk.pm);
    }
}

void Handler::SetIDFilter(HHANDLER handle, bool filter) {
    System *sys = System::mObj;
    if (handle == HHANDLER{} || !sys)
        return;
    auto range = sys->GetPortKeyMap().equal_range(handle);
    for (auto it = range.first; it != range.second; ++it)
        it->second.pm->SetIDFilter(handle, filter);
}

unsigned Handler::Count() {
    return TotalNumZodezeHandlers;
}

// --- EPostman ----------------------------------------------------------

EPostman::EPostman(const Message *message, int queue) : mMessage(nullptr) {
    // Set before the message is embedded, as the footprint starts from the record's own rounded
    // size: 24 bytes would count as 32.
    fEventSize = static_cast<uint32_t>(EventSys::RoundEventSize(sizeof(EPostman)));
    // A size below the header cannot be a message record.
    if (!bAssert(message->mSize >= sizeof(Message)))
        return;
    mMessage = static_cast<Message *>(EmbedField(queue, message, message->mSize));
}

// Destroying the event is what delivers the message. mMessage is null when the size check in the
// constructor failed, and then nothing is sent.
EPostman::~EPostman() {
    if (mMessage)
        mMessage->Send(mMessage->mPort);
}

const void *EPostman::Print() const {
    return reinterpret_cast<const uint8_t *>(this) + fEventSize;
}

const char *EPostman::GetEventName() const {
    const MessageDef *def = mMessage ? Registry::LookupMessage(mMessage->mKind) : nullptr;
    return def && def->Name ? def->Name : "Zodeze::EPostman";
}

void EPostman::Describe(char *out, size_t size) const {
    Registry::DescribeMessage(mMessage, out, size);
}

EPostman *EPostman::Create(const Message *message, int queue) {
    void *mem = EventSys::Event::Allocate(sizeof(EPostman), queue);
    return new (mem) EPostman(message, queue);
}

// The texts must be embedded straight after the record is created, before another event enters the
// queue, because EmbedField works only on the last record.
EPostman *EPostman::Create(const Message *message, int queue, const uint32_t *textOffsets, unsigned count) {
    EPostman *postman = Create(message, queue);
    Message *copy = postman->mMessage;
    if (!copy || !textOffsets)
        return postman;
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t at = textOffsets[i];
        const char *text;
        // The whole pointer must lie after the header and inside the copy. With 8-byte pointers
        // and mSize 32, offset 24 passes while 28 and 8 are skipped.
        if (!bAssert(at >= sizeof(Message) && at + sizeof text <= copy->mSize))
            continue;
        uint8_t *field = reinterpret_cast<uint8_t *>(copy) + at;
        // Copied bytewise because the offset need not be aligned for a pointer.
        std::memcpy(&text, field, sizeof text);
        if (!text)
            continue;
        // Embedded right behind the record (and any text before it), so it
        // lives exactly as long as the queued copy.
        const size_t length = strnlen(text, Message::kMaxOwnedText);
        char *own = static_cast<char *>(postman->EmbedField(queue, text, length + 1));
        if (!own)
            continue;
        // Matters for a cut text: of 300 characters, 256 bytes are copied and the last one is
        // overwritten here, leaving 255.
        own[length] = '\0';
        // Only the queued copy is redirected to its own text; the caller's message keeps its
        // pointer.
        std::memcpy(field, &own, sizeof own);
    }
    return postman;
}

} // namespace Zodeze
