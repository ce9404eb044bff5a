/*
 * Lets headers name the framework's classes, records and record arrays by pointer, reference or
 * alias without including their definitions. The vector aliases may be named while their element
 * types are incomplete, but code that creates, resizes or destroys such an array needs the full
 * record definition first.
 */
#pragma once
// Forward declarations of the data framework's classes and records, for headers that only
// pass them along.
#include <vector>

namespace iodata {

class TIoModule;
class TIoTable;
class TIoFileTable;
class TIoObject;
class TIoUndo;
class TBQItemTable;
class TBQItem;
class TCostCalcStream;
class TCalcTree;
class TIoMemTree;
class TIoMemTreeEx;
class TIoMemTreeExList;
class TIoMemNode;
class TResSumTable;
class TResSum;
class TExtraValueTable;
class TBQItemStandTree;
class TProjectModule;
class TDbLogin;
class TRelaBQsStream;
struct TResPriceInfo;
struct TResPriceDetail;
class TExtraValue;
class TIoUndoData;
class TCalcNode;
class TBQResUsageStream;
class TBQOrgResUsageStream;
class TBQRatAddiFeeStream;
class TBQRatAddiFeeItem;
class TBQExpressStream;
class TBQExpressItem;
class TBqAttrStream;
class TBqAttrItem;
class TBqContentStream;
class TBqRelationStream;
class TBQConvListStream;
class TBQRatBasePriceStream;
// The fixed underlying type makes this enum complete here, so it can be passed by value; its
// definition must name int too.
enum class TIoTableClass : int;

struct TBQRec;
struct TResourceRec;
struct TRatInfoRec;
struct TRatResRec;
struct TRationRec;
struct TJDZZRec;
struct TAddiFeeRec;
struct TRatCostRec;
struct TEMRec;
struct TEMRationRec;
struct TVolumeRec;
struct TUpdateRec;

using TBQRecArray = std::vector<TBQRec>;
using TResourceRecArray = std::vector<TResourceRec>;
using TRatInfoRecArray = std::vector<TRatInfoRec>;
using TRatResRecArray = std::vector<TRatResRec>;
using TAddiFeeRecArray = std::vector<TAddiFeeRec>;
using TIntegerDynArray = std::vector<int>;

} // namespace iodata
