#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <type_traits>

// The observer primitive of the whole system. Message thread as a rule; signals, links and
// receivers hold no lock. Work crosses threads only through connect_async and emit_async.
namespace vexa
{
// Result of an emission. Callers that still touch the signal or its owner afterwards check
// it first and return at once on bailed_out: the signal no longer exists.
enum class BailoutState
{
    normal = 0,     // ran to its end, or was refused because the signal was already emitting
    bailed_out = 1  // a slot destroyed the signal, or emit_async posted the emission
};

// One end of a two-way link. Links are symmetric and counted: a pair linked n times holds
// each other n times. Whichever end goes first cuts the links, so the other end forgets it.
class Linkable
{
public:
    using Hook = std::function<void (Linkable*)>;

    Linkable() = default;
    virtual ~Linkable();

    Linkable (const Linkable&) = delete;
    Linkable& operator= (const Linkable&) = delete;

    static void link (Linkable* a, Linkable* b);

    // Cuts every link of this object; both ends' on-unlink hooks run on every visit.
    virtual void unlink_all();

    const juce::Array<Linkable*>& get_partners() const noexcept { return partners_; }

    Hook on_link;    // called with the new partner right after a link is made
    Hook on_unlink;  // called with the old partner right after a link is cut

private:
    juce::Array<Linkable*> partners_;
};

// Base of every object that owns connections. Every derived class calls unlink_all as the
// first step of its own destructor, so no slot runs on a half-destroyed object.
class Receiver : public Linkable
{
public:
    Receiver() = default;
    ~Receiver() override;

    void unlink_all() override;

    bool is_dead() const noexcept { return dead_; }

private:
    bool dead_ = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Receiver)
};

template <typename... Args>
class Signal : public Linkable
{
public:
    using Slot = std::function<void (Args...)>;

    struct Connection
    {
        // Shared so that a slot that connects or disconnects during its own call keeps
        // running on a callable that still exists.
        std::shared_ptr<Slot> slot;
        Receiver* receiver = nullptr;
        int id = 0;
    };

    Signal() : Signal (juce::String ("w/o debug name")) {}

    explicit Signal (const juce::String& debug_name) : debug_name_ (debug_name)
    {
        on_unlink = [this] (Linkable* partner) { _remove_receiver (partner); };
    }

    ~Signal() override
    {
        if (bailout_hook_)
            bailout_hook_();

        masterReference.clear();
        bailout_hook_ = nullptr;
        connections_.clear();
        // The Linkable destructor cuts the links; with no connections left the hook has
        // nothing to remove, so it goes before this part's members are gone.
        on_unlink = nullptr;
    }

    void add_connection (Receiver* receiver, const Slot& slot)
    {
        jassert (receiver != nullptr && slot);
        const int id = next_id_++;
        connections_.add ({ std::make_shared<Slot> (slot), receiver, id });
        Linkable::link (receiver, this);
    }

    // Connects a member function of the receiver; method may take the arguments by value or by reference.
    template <typename T, typename Method, typename = std::enable_if_t<std::is_member_function_pointer_v<Method>>>
    void connect (T* receiver, Method method)
    {
        add_connection (static_cast<Receiver*> (receiver),
                        [receiver, method] (Args... args) { std::invoke (method, receiver, std::forward<Args> (args)...); });
    }

    // The slot runs on the message thread, and only while its receiver lives: at once when
    // emitted there, else later through the message queue with copies of the arguments.
    void connect_async (Receiver* receiver, const Slot& slot)
    {
        juce::WeakReference<Receiver> weak (receiver);

        add_connection (receiver, [weak, slot] (Args... args)
        {
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            {
                if (weak.get() != nullptr)
                    slot (args...);
                return;
            }

            juce::MessageManager::callAsync ([weak, slot, copies = std::make_tuple (std::decay_t<Args> (args)...)]() mutable
            {
                if (weak.get() != nullptr)
                    std::apply (slot, copies);
            });
        });
    }

    template <typename T, typename Method, typename = std::enable_if_t<std::is_member_function_pointer_v<Method>>>
    void connect_async (T* receiver, Method method)
    {
        connect_async (static_cast<Receiver*> (receiver),
                       [receiver, method] (Args... args) { std::invoke (method, receiver, std::forward<Args> (args)...); });
    }

    // Runs the slots in connection order. Value arguments are copied afresh for each slot;
    // reference arguments are passed on as they are.
    BailoutState emit (Args... args)
    {
        if (emitting_)
            return BailoutState::normal;

        if (connections_.isEmpty())
            return BailoutState::normal;

        emitting_ = true;
        bool destroyed = false;
        bailout_hook_ = [&destroyed] { destroyed = true; };

        juce::Array<int> ids;
        ids.ensureStorageAllocated (connections_.size());
        for (auto& c : connections_)
            ids.add (c.id);

        for (const int id : ids)
        {
            std::shared_ptr<Slot> slot;
            for (auto& c : connections_)
            {
                if (c.id == id)
                {
                    slot = c.slot;
                    break;
                }
            }

            if (slot == nullptr)
                continue;

            (*slot) (args...);

            if (destroyed)
                return BailoutState::bailed_out;
        }

        bailout_hook_ = nullptr;
        emitting_ = false;
        return BailoutState::normal;
    }

    // On the message thread: emit. From any other thread: posts the emission to the message
    // thread (it happens only if the signal still exists then) and returns bailed_out.
    BailoutState emit_async (Args... args)
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            return emit (args...);

        juce::WeakReference<Signal> weak (this);
        juce::MessageManager::callAsync ([weak, copies = std::make_tuple (std::decay_t<Args> (args)...)]() mutable
        {
            if (auto* signal = weak.get())
                std::apply ([signal] (auto&... values) { signal->emit (values...); }, copies);
        });
        return BailoutState::bailed_out;
    }

    const juce::String& get_debug_name() const noexcept { return debug_name_; }
    void set_debug_name (const juce::String& name) { debug_name_ = name; }

    const juce::Array<Connection>& get_connections() const noexcept { return connections_; }

private:
    void _remove_receiver (Linkable* partner)
    {
        connections_.removeIf ([partner] (const Connection& c) { return static_cast<Linkable*> (c.receiver) == partner; });
    }

    juce::String debug_name_;
    juce::Array<Connection> connections_;
    int next_id_ = 0;
    bool emitting_ = false;
    std::function<void()> bailout_hook_;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Signal)
};
}
