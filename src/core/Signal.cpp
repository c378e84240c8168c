#include "core/Signal.h"

namespace vexa
{
Linkable::~Linkable()
{
    Linkable::unlink_all();
}

void Linkable::link (Linkable* a, Linkable* b)
{
    b->partners_.add (a);
    a->partners_.add (b);

    if (b->on_link)
        b->on_link (a);
    if (a->on_link)
        a->on_link (b);
}

void Linkable::unlink_all()
{
    if (partners_.isEmpty())
        return;

    // Visits the partners as they were when the call began. A hook may destroy a slot that
    // owns a partner; such a partner has cut its links already and is no longer ours.
    const auto partners_at_start = partners_;

    for (auto* partner : partners_at_start)
    {
        if (! partners_.contains (partner))
            continue;

        partner->partners_.removeAllInstancesOf (this);

        if (partner->on_unlink)
            partner->on_unlink (this);
        if (on_unlink)
            on_unlink (partner);
    }

    partners_.clear();
}

Receiver::~Receiver()
{
    Receiver::unlink_all();
    masterReference.clear();
}

void Receiver::unlink_all()
{
    Linkable::unlink_all();
    dead_ = true;
}
}
