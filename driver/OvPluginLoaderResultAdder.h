#pragma once
// Hands plugin objects of one list to a registry member that may refuse
// them (a repeated id: model files may rewrite the Orva lists). A refused
// object is reported to the plugin loader, which deletes it and fails.

#include "plugin/OvPluginLoader.h"

template <class T, class Owner>
class OvPluginLoaderResultAdder : public OvPluginLoaderAdder
{
public:
    typedef bool (Owner::*Member)(T*);
    OvPluginLoaderResultAdder(Owner* owner, Member member) : _owner(owner), _member(member) {}
    bool addObject(OvPluginObject* object) override
    {
        T* typed = dynamic_cast<T*>(object);
        return typed && (_owner->*_member)(typed);
    }

private:
    Owner* _owner;
    Member _member;
};
