#!/usr/bin/env python3
"""Writes the sample spreadsheets of the spreadsheet import into data/Samples/Excel/.

The import fills a scratch table of text fields from a sheet whose header row names the
fields. Two layouts are read:

  bill method (清单)  序号, 自定义序号, 清单编号, 名称, 单位, 工程量, 最高限价, 项目特征, 工程内容, 备注
  norm method (定额)  定额编号, 定额名称, 定额单位, 工程量, 单价

The samples hold what an import meets in practice: a title row and a project row merged
across the table above the header row, codes that are text with leading zeros
(010101001001), codes of 9 and of 12 characters, empty cells, characteristics on several
lines, heading lines (a name only) that become divisions, quantities the import must skip
(a minus sign, a thousands comma, a letter), "换" after a norm code, a code "0", main-material
lines (name and quantity, no code) after a norm item and one before any norm item, and a
sheet of a wrong layout (no known field in its header).

Files written:
  bill-import.xlsx   sheets "分部分项" (bill method), "定额" (norm method), "说明" (wrong layout)
  bill-import.csv    the bill method sheet (UTF-8, RFC 4180 quoting)
  norm-import.csv    the norm method sheet
  wrong-layout.csv   the wrong-layout sheet
  bill-import.xls    the three sheets as BIFF8, only when python3-xlwt is installed; without
                     it the committed file is left as it is

Usage: scripts/gen-sample-sheets.py [FOLDER]   (default: data/Samples/Excel)

The output is deterministic: the .xlsx is a zip of XML written with fixed timestamps, in a
fixed entry order, without compression-level dependent metadata.
"""

import csv
import io
import os
import sys
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_FOLDER = os.path.join(HERE, "..", "data", "Samples", "Excel")
FIXED_TIME = (2024, 1, 1, 0, 0, 0)

BILL_FIELDS = ["序号", "自定义序号", "清单编号", "名称", "单位", "工程量", "最高限价", "项目特征", "工程内容", "备注"]
NORM_FIELDS = ["定额编号", "定额名称", "定额单位", "工程量", "单价"]

# Rows of the bill method; None is an empty cell. Numbers stay numbers in the .xlsx, text
# stays text (so a code keeps its leading zeros).
BILL_ROWS = [
    [None, None, None, "土石方工程", None, None, None, None, None, None],
    ["1", "1.1", "010101001001", "平整场地", "m2", 120, 5.2, "1.土壤类别:三类土\n2.弃土运距:5km", "1.土方挖填\n2.场地找平",
     None],
    ["2", "1.2", "010101004001", "挖基坑土方", "m3", "12.5", None, "1.土壤类别:三类土\n2.挖土深度:2m以内", None, None],
    ["3", None, "010103001", "回填方", "m3", None, None, "1.密实度要求:0.94", None, "数量待定"],
    ["4", None, "010103002001", "余方弃置", "m3", "-3", None, None, None, "负数:不导入"],
    ["5", None, "010103003001", "缺方内运", "m3", "1,200", None, None, None, "千分位:不导入"],
    ["6", None, "010101002001", "挖一般土方", "m3", "12m3", None, None, None, "带单位:不导入"],
    [None, None, None, "砌筑工程", None, None, None, None, None, None],
    ["7", "2.1", "010401001001", "砖基础", "m3", 45, 520.0, "1.砖品种:标准砖\n2.砂浆强度等级:M5", None, None],
    ["8", "2.2", "010401003001", "实心砖墙", "m3", 86.4, None, None, None, None],
]

NORM_ROWS = [
    [None, "土石方工程", None, None, None],
    ["A1-1", "人工平整场地", "100m2", 120, None],
    ["A1-6换", "回填土 夯填", "100m3", "45", None],
    [None, "主材 黏土", None, 18.5, 28.0],
    ["0", "无编号子目", "m3", 1, None],
    [None, "砌筑工程", None, None, None],
    [None, "主材 标准砖(分部后,不导入)", None, 5.2, 520.0],
    ["A4-1", "砖基础 水泥砂浆M5", "10m3", "4.5", None],
    [None, "主材 标准砖", None, 23.56, 520.0],
]

WRONG_FIELDS = ["项目", "金额(元)", "日期", "经办人"]
WRONG_ROWS = [
    ["材料采购", 12800.5, "2024-01-05", "张工"],
    ["机械租赁", 6400, "2024-01-12", None],
]

SHEETS = [
    ("分部分项", "分部分项工程量清单", BILL_FIELDS, BILL_ROWS),
    ("定额", "定额子目", NORM_FIELDS, NORM_ROWS),
    ("说明", None, WRONG_FIELDS, WRONG_ROWS),
]
PROJECT_LINE = "工程名称:示例工程"


def column_name(i):
    name = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        name = chr(ord("A") + r) + name
    return name


def sheet_rows(title, fields, rows):
    """The rows of a sheet as written: title and project rows (merged), header, data."""
    out = []
    merges = []
    if title:
        out.append([title] + [None] * (len(fields) - 1))
        out.append([PROJECT_LINE] + [None] * (len(fields) - 1))
        last = column_name(len(fields) - 1)
        merges = ["A1:%s1" % last, "A2:%s2" % last]
    out.append(list(fields))
    out.extend(rows)
    return out, merges


def number_text(v):
    return repr(float(v)) if isinstance(v, float) else str(v)


class SharedStrings:
    def __init__(self):
        self.index = {}
        self.items = []

    def get(self, s):
        if s not in self.index:
            self.index[s] = len(self.items)
            self.items.append(s)
        return self.index[s]


def sheet_xml(rows, merges, strings):
    w = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
         '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">',
         "<sheetData>"]
    for r, row in enumerate(rows, 1):
        cells = []
        for c, v in enumerate(row):
            if v is None:
                continue
            ref = "%s%d" % (column_name(c), r)
            if isinstance(v, (int, float)):
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, number_text(v)))
            else:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, strings.get(v)))
        w.append('<row r="%d">%s</row>' % (r, "".join(cells)))
    w.append("</sheetData>")
    if merges:
        w.append('<mergeCells count="%d">%s</mergeCells>' % (
            len(merges), "".join('<mergeCell ref="%s"/>' % m for m in merges)))
    w.append("</worksheet>")
    return "".join(w)


def xlsx_bytes():
    strings = SharedStrings()
    sheets = []
    for name, title, fields, rows in SHEETS:
        all_rows, merges = sheet_rows(title, fields, rows)
        sheets.append((name, sheet_xml(all_rows, merges, strings)))
    sst = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
           '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
           % (len(strings.items), len(strings.items))]
    for s in strings.items:
        space = ' xml:space="preserve"' if s != s.strip() or "\n" in s else ""
        sst.append("<si><t%s>%s</t></si>" % (space, escape(s)))
    sst.append("</sst>")

    content_types = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
                     '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">',
                     '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
                     '<Default Extension="xml" ContentType="application/xml"/>',
                     '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                     'spreadsheetml.sheet.main+xml"/>']
    for i in range(len(sheets)):
        content_types.append('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/'
                             'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i + 1))
    content_types.append('<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                         'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>')
    content_types.append("</Types>")

    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="xl/workbook.xml"/></Relationships>')
    workbook = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
                '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>']
    wb_rels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
               '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">']
    for i, (name, _) in enumerate(sheets, 1):
        workbook.append('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (escape(name), i, i))
        wb_rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                       'relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i, i))
    workbook.append("</sheets></workbook>")
    wb_rels.append('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/sharedStrings" Target="sharedStrings.xml"/>' % (len(sheets) + 1))
    wb_rels.append("</Relationships>")

    entries = [("[Content_Types].xml", "".join(content_types)), ("_rels/.rels", rels),
               ("xl/workbook.xml", "".join(workbook)), ("xl/_rels/workbook.xml.rels", "".join(wb_rels))]
    entries += [("xl/worksheets/sheet%d.xml" % i, xml) for i, (_, xml) in enumerate(sheets, 1)]
    entries.append(("xl/sharedStrings.xml", "".join(sst)))

    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, text in entries:
            info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.create_system = 3
            z.writestr(info, text.encode("utf-8"), compresslevel=6)
    return buf.getvalue()


def csv_bytes(fields, rows):
    buf = io.StringIO()
    writer = csv.writer(buf, lineterminator="\r\n")
    writer.writerow(fields)
    for row in rows:
        writer.writerow(["" if v is None else number_text(v) for v in row])
    return buf.getvalue().encode("utf-8")


def xls_bytes():
    try:
        import xlwt
    except ImportError:
        return None
    book = xlwt.Workbook(encoding="utf-8")
    for name, title, fields, rows in SHEETS:
        sheet = book.add_sheet(name)
        all_rows, merges = sheet_rows(title, fields, rows)
        merged_rows = {int(m.split(":")[0][1:]) - 1 for m in merges}
        for r, row in enumerate(all_rows):
            if r in merged_rows:
                sheet.write_merge(r, r, 0, len(fields) - 1, row[0])
                continue
            for c, v in enumerate(row):
                if v is not None:
                    sheet.write(r, c, v)
    buf = io.BytesIO()
    book.save(buf)
    return buf.getvalue()


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    print(os.path.relpath(path))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_FOLDER
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "bill-import.xlsx"), xlsx_bytes())
    write(os.path.join(folder, "bill-import.csv"), csv_bytes(BILL_FIELDS, BILL_ROWS))
    write(os.path.join(folder, "norm-import.csv"), csv_bytes(NORM_FIELDS, NORM_ROWS))
    write(os.path.join(folder, "wrong-layout.csv"), csv_bytes(WRONG_FIELDS, WRONG_ROWS))
    xls = xls_bytes()
    if xls is None:
        print("python3-xlwt is not installed: bill-import.xls left as it is", file=sys.stderr)
    else:
        write(os.path.join(folder, "bill-import.xls"), xls)


if __name__ == "__main__":
    main()
