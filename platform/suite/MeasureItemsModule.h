#pragma once
// Sibling 122: the measure-items bill module (the same bill contract as module 120), and
// sibling 135, which a bill module looks up but never calls.
#include "contract/AppConsts.h"
#include "contract/IntfBQ.h"

namespace suite {

class TMeasureItemsModule : public quantor::TIntfBQ {
public:
    int GetModuleID() override { return quantor::MeasureItemsModuleID; }
};

class TMeasureLinkedModule : public quantor::TIntfBaseMod {
public:
    int GetModuleID() override { return quantor::MeasureLinkedModuleID; }
};

} // namespace suite
