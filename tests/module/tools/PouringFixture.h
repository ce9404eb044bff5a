#pragma once
// A pouring norm item under a bill item, the library's production of its material and the
// project option JDZZKind, for the pouring tests.
#include "../props/PropsFixture.h"

#include "frame/AppOption.h"
#include "frame/InstBQ.h"
#include "iodata/IoMemTree.h"
#include "iodata/ResSumTable.h"
#include "rtl/IniFile.h"
#include "tree/BQTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pouringtest {

using propstest::TBillBuilder;

inline constexpr const char* kConcrete = "80212001";

// P: a pouring norm item of 0.5 (10m3) under B3 consuming 9.86 m3 of concrete mixed on site
// per unit; the library makes it by A5-97.
class Pouring : public ::testing::Test {
protected:
    // Shape: changes to P before it is stored.
    void Build(int kind, int extraFlags = 0, const std::function<void(iodata::TBQItem&)>& Shape = {}) {
        iodata::TResourceRec rec;
        rec.Code = kConcrete;
        rec.Name = "现场搅拌混凝土";
        rec.Unit = "m3";
        rec.Price = 300;
        rec.Quantity = 4.93; // what P uses of it
        iodata::TResSum* res = b.Io().GetIoTable<iodata::TResSumTable>()->AppendByRec(rec, 0);
        ASSERT_NE(res, nullptr);
        res->Flags = 0x800 | extraFlags;
        ASSERT_TRUE(b.Io().GetIoTable<iodata::TResSumTable>()->SaveRecord(*res));
        iodata::TBQItem p(&b.Items());
        p.Kind = quantor::ikRation;
        p.SubType = iodata::stJDZZ;
        p.Code = p.LibCode = "A5-94";
        p.Name = "构造柱 浇捣";
        p.Unit = "10m3";
        p.Quantity = 0.5;
        p.SourceLib = b.Sample().RationLibrary;
        p.ResUsage().Add(res->ID, 9.86, kConcrete);
        p.OrgResUsage().Add(res->ID, 9.86, kConcrete);
        if (Shape) Shape(p);
        b.AddRecord("P", "B3", p);
        iodata::TJDZZRec production;
        production.LibID = b.Sample().RationLibrary;
        production.ProductionCode = "A5-97";
        production.PosText = "混凝土制作";
        b.Library().Productions[kConcrete] = production;
        iodata::TRationRec made;
        made.Code = "A5-97";
        made.Name = "现场搅拌混凝土";
        made.Unit = "10m3";
        made.ManageFees = {1, 2, 3, 4};
        b.Library().Rations["A5-97"] = made;
        b.Open(twoGrid);
        b.Module().ProjectOptions->Store()->WriteString("JDZZKind", "Value", std::to_string(kind));
    }
    iodata::TIoMemNode* Node(const char* name) { return b.Module().GetMemTree()->FindNode(b.ID(name)); }
    iodata::TBQItem& P() { return *b.Item(b.ID("P")); }
    const std::string& Link() { return P().ResUsage().Items.front().LinkID; }
    void Rebuild() { b.Module().RebuildJDZZRation(Node("P"), true); }
    // The related norm items (sub-type 11) of the bill.
    std::vector<iodata::TBQItem*> Related() {
        std::vector<iodata::TIoMemNode*> nodes;
        b.Module().GetMemTree()->ToList(nodes);
        std::vector<iodata::TBQItem*> out;
        for (iodata::TIoMemNode* n : nodes)
            if (n->Item() && n->Item()->SubType == iodata::stJDZZRelated) out.push_back(n->Item());
        return out;
    }
    TBillBuilder b;
    bool twoGrid = false; // norm items in the lower list
};

} // namespace pouringtest
