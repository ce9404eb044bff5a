#pragma once
// Plain records the framework, the libraries and the module pass to one another.
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace iodata {

// True when v is zero within the resolution of the stored values (1e-12).
inline bool IsZero(double v) {
    return std::fabs(v) < 1e-12;
}

// A resource of a library norm item: code and its two numeric fields.
struct TRatResRec {
    std::string Code;
    double Usage = 0;
    double Price = 0;
};
using TRatResRecArray = std::vector<TRatResRec>;

// Library bill record (division when Kind is 1, bill item when 3). Code is the first field.
struct TBQRec {
    std::string Code;     // library code
    std::string ShowCode; // shown code (empty: the library code is shown)
    std::string Name;
    std::string Unit;
    int Kind = 0;
    int PosKind = 0;  // chapter kind
    int LibOrder = 0; // library order number
    std::vector<std::string> WorkContents;
    std::vector<std::string> Attrs; // characteristic entries
    double Quantity = 0;
    double HighestPrice = 0; // price ceiling
    std::string DefSeq;      // custom sequence text
    double Rate = 0;
    std::string CalcBase;
    std::string RefCode;
    std::string Remark;
    bool DirectFlag = false;
    int Level = 0; // its level in a chain of records (chapter, section, item)
};
using TBQRecArray = std::vector<TBQRec>;

// Library norm record: code, name, unit, the norm library it comes from, and the base
// prices per unit with the management fees of classes one to four. Code is the first field.
struct TRationRec {
    std::string Code;
    std::string Name;
    std::string Unit;
    std::string Library; // the norm library; filled for every library record
    std::string WorkContent;
    double Labour = 0, Material = 0, Machine = 0; // base prices per unit
    std::array<double, 4> ManageFees{};
    int SubType = 0; // 9 or 10: a pouring norm item; 0 otherwise
};

// Library resource record. Code is the first field.
struct TResourceRec {
    std::string Code;
    std::string Name;
    std::string Spec;
    std::string Unit;
    int ResType = 0;
    double Price = 0;
    double Quantity = 0; // consumption / quantity
    double Factor = 1;   // quantity factor
    int Flag = 0;
    TRatResRecArray RatResRecs; // components
};
using TResourceRecArray = std::vector<TResourceRec>;

// A norm record picked from a library: code, the work content it belongs to, a third text.
struct TRatInfoRec {
    std::string Code;
    std::string WorkContent;
    std::string Text;
};
using TRatInfoRecArray = std::vector<TRatInfoRec>;

// Pouring/production record of the library.
struct TJDZZRec {
    std::string LibID;
    std::string ProductionCode;
    std::string PosText;
    double AdjustQty = 0; // adjusted quantity for the pouring norm item
    double ProductionQty = 0;
    std::string ResCode; // the material the production yields
};
using TJDZZRecArray = std::vector<TJDZZRec>;

// A volume condition: volume name and the chapter (sub-volume) names it covers.
struct TVolumeRec {
    std::string Volume;
    std::vector<std::string> Chapters;
};
using TVolumeRecArray = std::vector<TVolumeRec>;

// Additional-fee request.
struct TAddiFeeRec {
    std::string Code;
    std::string Name;
    int Kind = 0;
    double Rate = 0;                    // percent of the base
    double LabourRate = 0;              // labour share, percent of the fee
    double MaterialRate = 0;            // material share
    double MachineRate = 0;             // machine share
    std::vector<std::string> BranchIDs; // empty: every division
    TVolumeRecArray Volumes;            // empty: no condition
    int BaseKind = 0;
};
using TAddiFeeRecArray = std::vector<TAddiFeeRec>;

// Resource cost record of a norm item (27 reals, 216 bytes).
struct TRatCostRec {
    double Labour = 0, Material = 0, RegularMaterial = 0, OutsourcedMaterial = 0, Machine = 0;
    double LabourDiff = 0, MaterialDiff = 0, RegularMaterialDiff = 0, OutsourcedMaterialDiff = 0,
           MachineDiff = 0;
    double NormLabour = 0, NormMaterial = 0, NormRegularMaterial = 0, NormOutsourcedMaterial = 0,
           NormMachine = 0;
    double MainEquip = 0, MainMaterial = 0, Equipment = 0, OwnerSupplied = 0, Provisional = 0;
    std::array<double, 4> RegionPrices{};
    double RegionFactor = 0;
    double ManageFee = 0;
    double Profit = 0;
};
static_assert(sizeof(TRatCostRec) == 216);

// Component norm item of a component record.
struct TEMRationRec {
    std::string Code;
    std::string Name;
    double Quantity = 0;
};
using TEMRationRecArray = std::vector<TEMRationRec>;

// Component record: key, component name, work-content name, norm items and resources.
struct TEMRec {
    std::string Key;
    std::string Name;
    std::string ContentName;
    TEMRationRecArray Rations;
    TResourceRecArray Resources;
};

// A resource replacement: old code and the new resource.
struct TUpdateRec {
    std::string OldCode;
    TResourceRec NewRes;
};
using TUpdateRecArray = std::vector<TUpdateRec>;

} // namespace iodata
