#pragma once

#include "core/PluginLog.h"

#include <memory>
#include <vector>

// The editor's page controllers in creation order; they find each other through it.
// Message thread only.
namespace vexa
{
class UiKit;
class ModSysUix;

// A page controller as the editor drives it.
class UixSet;

class Uix
{
public:
    virtual ~Uix() = default;
    virtual void update() {}
    virtual void init_respond_to_pluginstate() {}
    virtual void init_respond_to_ui_state() {}
    virtual void init_respond_to_useractions() {}
    virtual void init_the_ui() {}
    virtual void on_layout_reloaded() {}
    virtual UiKit* get_uikit() { return nullptr; }

    // The set holding this controller, so it can reach its siblings; null outside a set.
    UixSet* uix_set = nullptr;
};

class UixSet
{
public:
    void add (std::shared_ptr<Uix> uix)
    {
        uix->uix_set = this;
        uixs.push_back (std::move (uix));
    }
    // Takes ownership.
    void add (Uix* uix) { add (std::shared_ptr<Uix> (uix)); }

    // The first controller of type T; else "UixSet failed" and null.
    template <typename T>
    T* get() const
    {
        for (auto& u : uixs)
            if (auto* t = dynamic_cast<T*> (u.get()))
                return t;
        log_static_error ("UixSet failed");
        return nullptr;
    }

    // The modulation-strip controller; else "UixSet failed" and null.
    ModSysUix* get_mod_sys_uix() const;

    std::vector<std::shared_ptr<Uix>> uixs;
};
}
