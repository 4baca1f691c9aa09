#pragma once
// Game messages to script activities: for each message kind the activities
// whose current state has a handler for it, and the record that travels
// with one delivery from the message's binding to the handlers.

#include <map>
#include <vector>

#include "UCOM/UCOM.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/Zodeze.hpp"

struct lua_State;
class GActivity;
class GHandler;

// Pushes one table of the message's fields.
typedef void (*BuildMessageTableFunc)(lua_State *L, const Zodeze::Message *message);

// What a message filter's query sees of the delivery.
class IMessageFilterContext : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IMessageFilterContext)
    explicit IMessageFilterContext(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IMessageFilterContext() override = default;
    virtual lua_State *GetLuaState() const = 0;
    virtual GActivity *GetActivity() const = 0;
    virtual GHandler *GetHandler() const = 0;
    virtual const Zodeze::Message *GetMessage() const = 0;
};

// One delivery: the message's table is built at most once and shared by every
// activity and handler; destroying the record pops it and ends the delivery.
class LuaMessageDeliveryInfo : public UCOM::Object, public IMessageFilterContext {
public:
    LuaMessageDeliveryInfo(UCrc32 kind, const Zodeze::Message *message, BuildMessageTableFunc build);
    ~LuaMessageDeliveryInfo() override;
    LuaMessageDeliveryInfo(const LuaMessageDeliveryInfo &) = delete;
    LuaMessageDeliveryInfo &operator=(const LuaMessageDeliveryInfo &) = delete;

    lua_State *GetLuaState() const override { return mLuaState; }
    GActivity *GetActivity() const override { return mActivityContext; }
    GHandler *GetHandler() const override { return mHandlerContext; }
    const Zodeze::Message *GetMessage() const override { return mMessageBase; }

    // Pushes the table (nil without a builder) unless this delivery has it.
    void BuildMessageTable();

    UCrc32 mMessageKind;
    const Zodeze::Message *mMessageBase;
    BuildMessageTableFunc mBuildTableFunc;
    bool mLuaTableBuilt;
    lua_State *mLuaState;
    GActivity *mActivityContext;
    GHandler *mHandlerContext;
    // Stack places of the message table and of the served activity's
    // userdata (its variables table follows it); 0 while not pushed.
    int mLuaTableIndex = 0;
    int mActivityTablesIndex = 0;
};

class LuaPostOffice {
public:
    typedef std::vector<GActivity *> ActivityList;
    typedef std::map<UCrc32, ActivityList> MessageSubscriberMap;

    static LuaPostOffice *fObj;
    static void Init();
    static void Shutdown();

    LuaPostOffice();
    ~LuaPostOffice();
    LuaPostOffice(const LuaPostOffice &) = delete;
    LuaPostOffice &operator=(const LuaPostOffice &) = delete;

    void RegisterHandler(UCrc32 kind, GActivity *activity);
    void UnregisterHandler(UCrc32 kind, GActivity *activity);
    // Hands the message to every activity subscribed to its kind when it starts.
    void RouteMessage(LuaMessageDeliveryInfo &info);
    // The activity is going away: no list keeps it and no delivery under way
    // calls it any more.
    void NotifyActivityDestroyed(GActivity *activity);

    const ActivityList *GetSubscribers(UCrc32 kind) const;
    size_t GetNumBindingHandlers() const { return mBindingHandlers.size(); }

    MessageSubscriberMap mSubscribers;
    ZodezeHandlerVector mBindingHandlers;

private:
    // The copies that deliveries under way walk, innermost last.
    std::vector<ActivityList *> mRouting;
};

// Pushes a message's text field. A text a script posted lies in the script
// heap, which a restore may rewrite before the message is delivered: such a
// text is read no further than the pool's end.
void LuaPushMessageText(lua_State *L, const char *text);

// Registers, on the port "Gameplay", one handler per message class scripts
// receive, each handing its message to the post office; appends the handles.
void BindMessagesToLua(ZodezeHandlerVector &handlers);
