/*
 * Reads spreadsheet workbooks into a compact in-memory form and answers questions about the cells
 * of the active sheet. Opening looks at the first bytes to pick a reader. For an archive, the
 * relationship, workbook, style and shared-string parts are read at once, but each sheet part is
 * streamed through TPartReader and TXmlScanner only when that sheet first becomes active. Cells go
 * into a TCellStore, which packs them as variable-length byte records in fixed-size blocks with a
 * per-row index, and sorts them once in Finish when they arrived out of order. Text and error
 * cells refer by index to TData::Strings, and number formats resolve through the cell's style
 * index. The archive handle lives in TData and is released once every sheet is loaded.
 */
#include "workbook/CWorkbook.h"

#include "workbook/CNumberFormat.h"
#include "workbook/CWorkbookData.h"
#include "records/CShared_Files.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <memory>

// ---- Shared parts ---------------------------------------------------------------------------------

QString ErrorCodeText(int ACode) {
  // Maps an error byte to its displayed text. Any code not listed falls to "#N/A", so the result
  // is never empty.
  switch (ACode) {
  case 0x00: return QStringLiteral("#NULL!");
  case 0x07: return QStringLiteral("#DIV/0!");
  case 0x0F: return QStringLiteral("#VALUE!");
  case 0x17: return QStringLiteral("#REF!");
  case 0x1D: return QStringLiteral("#NAME?");
  case 0x24: return QStringLiteral("#NUM!");
  case 0x2A: return QStringLiteral("#N/A");
  case 0x2B: return QStringLiteral("#GETTING_DATA");
  default: return QStringLiteral("#N/A");
  }
}

// Damaged and TooLarge never return, because both throw. Callers therefore use them as the last
// step of a failing branch without an else, as AddString does before its push_back.
void TWorkbook::TData::Damaged() const {
  throw EVornalkError(QStringLiteral("The workbook \"%1\" is damaged or incomplete and cannot be read.").arg(Name));
}

void TWorkbook::TData::TooLarge() const {
  throw EVornalkError(QStringLiteral("The workbook \"%1\" is too large to be read.").arg(Name));
}

// Appends a text and returns its index, which is the position it was stored at, so the first
// string is 0. The count is capped at MaxCells, the same limit the workbook uses for cells.
std::uint32_t TWorkbook::TData::AddString(const QString &AText) {
  if (Strings.size() >= std::size_t(TWorkbook::MaxCells))
    TooLarge();
  Strings.push_back(AText);
  return std::uint32_t(Strings.size() - 1);
}

// An index past the styles read, including every index when there is no styles part, falls back to
// format id 0. An id defined in the workbook's numFmts wins over the built-in table, so a workbook
// may redefine a built-in id. An id known to neither gives "General".
QString TWorkbook::TData::FormatCode(std::uint32_t AXf) const {
  int Id = AXf < Styles.size() ? Styles[AXf].FormatId : 0;
  auto It = Formats.constFind(Id);
  if (It != Formats.constEnd())
    return *It;
  QString BuiltIn = BuiltInNumberFormat(Id);
  return BuiltIn.isEmpty() ? QStringLiteral("General") : BuiltIn;
}

// ---- Packed cells -----------------------------------------------------------------------------------

namespace {

// Each entry is exactly representable as a double, which the bit-for-bit round trip between
// NumberForm and Decode relies on.
const double Pow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// A cell tag holds the form in its low four bits, the cell kind in bits 4 to 6 and tagWideXf in
// bit 7. With forms up to 12 and kinds fitting three bits, the largest real tag is 0xFC, so 0xFF
// never starts a cell.
enum : std::uint8_t {
  tagJump = 0xFF,       // no cell: the cells go on at the start of the next block
  formZero = 0,         // the value 0 (not -0)
  formScaled = 1,       // 1..10: a 32-bit integer divided by 10 to the power (form - 1)
  formDouble = 11,      // the eight bytes of the double
  formString = 12,      // a 32-bit string index
  tagWideXf = 0x80,     // the style index takes four bytes, not one
};

// The shortest form that gives the value back bit for bit. Dividing an integer of at most 31 bits
// by an exact power of ten is correctly rounded, so it gives the same double as reading the
// decimal text did.
int NumberForm(double AValue, std::int32_t &AScaled) {
  // Positive zero costs nothing beyond the tag. Negative zero fails the signbit test, and because
  // the loop refuses Scaled == 0, it ends as formDouble and keeps its sign.
  if (AValue == 0 && !std::signbit(AValue))
    return formZero;
  // Infinity, NaN and magnitudes beyond the int32 range can never be a scaled integer.
  if (!std::isfinite(AValue) || std::fabs(AValue) > 2147483647.0)
    return formDouble;
  // The fewest decimals are tried first. For 2.5, k = 0 fails (nearbyint gives 2, and 2 / 1 !=
  // 2.5), while k = 1 gives 25, and 25 / 10 == 2.5. The value is then stored as form 2 in four
  // bytes instead of eight.
  for (int k = 0; k < 10; ++k) {
    double Scaled = std::nearbyint(AValue * Pow10[k]);
    // Once the scaled value leaves the int32 range, more decimals only make it larger, so the
    // search stops.
    if (std::fabs(Scaled) > 2147483647.0)
      break;
    // Requiring Scaled != 0 keeps a tiny value such as 1e-12, which rounds to 0 at every k, out of
    // the scaled forms.
    if (Scaled / Pow10[k] == AValue && Scaled != 0) {
      AScaled = std::int32_t(Scaled);
      return formScaled + k;
    }
  }
  return formDouble;
}

} // namespace

// Assigning a fresh store drops the blocks, the row index, the loose cells and the read hint
// together.
void TCellStore::Clear() {
  *this = TCellStore();
}

// A cell that follows the last one in strictly increasing row, then column, order is packed at
// once. The first out-of-order cell goes to FLoose, and so does every cell after it, since FLoose
// is then non-empty. All of them wait there until Finish sorts everything.
void TCellStore::Add(const TCell &ACell) {
  bool InOrder = FLoose.empty() &&
                 (ACell.Row > FLastRow || (ACell.Row == FLastRow && ACell.Col > FLastCol));
  if (!InOrder) {
    FLoose.push_back(ACell);
    return;
  }
  Encode(ACell);
}

// A record is the tag, then two column bytes (low byte first), then the style index in one byte or
// four, then the payload: nothing for zero, four bytes for scaled or string forms, eight for a
// double. That is at most 15 bytes, which MaxCellBytes must hold. The row is never stored per
// cell; FRows supplies it.
void TCellStore::Encode(const TCell &ACell) {
  std::uint8_t Bytes[MaxCellBytes];
  std::uint32_t Size = 0;
  std::int32_t Scaled = 0;
  int Form;
  if (ACell.Kind == TCellKind::ckText || ACell.Kind == TCellKind::ckError)
    Form = formString;
  else
    Form = NumberForm(ACell.Number, Scaled);
  // Style indexes 0 to 254 take one byte. Index 255 and above set tagWideXf and take four bytes.
  bool WideXf = ACell.Xf >= 0xFF;
  Bytes[Size++] = std::uint8_t((std::uint8_t(ACell.Kind) << 4) | Form | (WideXf ? tagWideXf : 0));
  Bytes[Size++] = std::uint8_t(ACell.Col);
  Bytes[Size++] = std::uint8_t(ACell.Col >> 8);
  auto Put32 = [&](std::uint32_t AValue) {
    std::memcpy(Bytes + Size, &AValue, 4);
    Size += 4;
  };
  if (WideXf)
    Put32(ACell.Xf);
  else
    Bytes[Size++] = std::uint8_t(ACell.Xf);
  if (Form == formString) {
    Put32(ACell.String);
  } else if (Form == formDouble) {
    std::memcpy(Bytes + Size, &ACell.Number, 8);
    Size += 8;
  } else if (Form != formZero) {
    Put32(std::uint32_t(Scaled));
  }
  // A row starts where its first cell would go, before any jump, so the row before it ends there.
  if (FRows.empty() || FRows.back().Row != ACell.Row)
    FRows.push_back({ACell.Row, FEnd});
  // A cell never straddles two blocks: when it would, the rest of the block is skipped.
  std::uint32_t Within = FEnd & (BlockSize - 1);
  // A new block is opened for the first cell, and when FEnd sits exactly on a boundary with no
  // block behind it yet, because the previous cell filled the last block to its end. Otherwise,
  // when a record would cross the boundary, a tagJump ends the block and FEnd moves to the next
  // block's start. For example, with 3 bytes left and a 7-byte record, the jump takes one byte and
  // two stay unused.
  if (FBlocks.empty() || (Within == 0 && FEnd >> BlockBits >= FBlocks.size())) {
    FBlocks.emplace_back();
  } else if (Within + Size > BlockSize) {
    FBlocks.back().push_back(tagJump);
    FEnd = std::uint32_t(FBlocks.size()) << BlockBits;
    FBlocks.emplace_back();
  }
  // Keeps every offset, plus room for one more block, within 32 bits, so FEnd and the shifted
  // block numbers cannot wrap.
  if (FEnd > 0xFFFFFFFFu - BlockSize)
    throw std::length_error("cells"); // beyond any limit of the readers; they stop long before
  std::vector<std::uint8_t> &Block = FBlocks.back();
  if (Block.size() + Size > Block.capacity()) // powers of two up to the block size, never beyond
    Block.reserve(std::min<std::size_t>(BlockSize, std::max<std::size_t>(4096, Block.capacity() * 2)));
  Block.insert(Block.end(), Bytes, Bytes + Size);
  FEnd += Size;
  // The last row and column feed the order check in Add. The maxima are what RowCount and ColCount
  // report.
  FLastRow = ACell.Row;
  FLastCol = ACell.Col;
  FMaxRow = std::max(FMaxRow, int(ACell.Row));
  FMaxCol = std::max(FMaxCol, int(ACell.Col));
}

// Decode reads one record at AOffset and moves AOffset past it, so a caller walks a row by calling
// it until RowEnd. A tagJump at AOffset first moves to the next block. This is how a row whose
// start was recorded just before a jump still finds its first cell. ARow is passed in because
// records do not carry it.
void TCellStore::Decode(std::uint32_t &AOffset, std::uint32_t ARow, TCell &ACell) const {
  const std::uint8_t *P = FBlocks[AOffset >> BlockBits].data() + (AOffset & (BlockSize - 1));
  if (*P == tagJump) {
    AOffset = ((AOffset >> BlockBits) + 1) << BlockBits;
    P = FBlocks[AOffset >> BlockBits].data();
  }
  const std::uint8_t *Start = P;
  std::uint8_t Tag = *P++;
  int Form = Tag & 0x0F;
  // Resetting first leaves the field a form does not set at its default, such as Number for a
  // string cell.
  ACell = TCell();
  ACell.Row = ARow;
  ACell.Kind = TCellKind((Tag >> 4) & 0x07);
  ACell.Col = std::uint16_t(P[0] | (P[1] << 8));
  P += 2;
  auto Get32 = [&]() {
    std::uint32_t Value;
    std::memcpy(&Value, P, 4);
    P += 4;
    return Value;
  };
  ACell.Xf = (Tag & tagWideXf) ? Get32() : *P++;
  if (Form == formString) {
    ACell.String = Get32();
  } else if (Form == formDouble) {
    std::memcpy(&ACell.Number, P, 8);
    P += 8;
  } else if (Form != formZero) {
    // The inverse of NumberForm: form 2 with 25 gives 25 / 10 = 2.5. The int32 cast turns the
    // stored 32 bits back into a negative value where there was one.
    ACell.Number = double(std::int32_t(Get32())) / Pow10[Form - formScaled];
  }
  // The length is counted from Start, after any jump, so the jump byte and the unused tail of the
  // block are passed by the block move, not by this addition.
  AOffset += std::uint32_t(P - Start);
}

// A row's records end where the next row's start was recorded, which may lie just before a jump,
// or at FEnd for the last row.
std::uint32_t TCellStore::RowEnd(std::size_t ARowIndex) const {
  return ARowIndex + 1 < FRows.size() ? FRows[ARowIndex + 1].Offset : FEnd;
}

// Finish must run once after the last Add, because cells still in FLoose are not visible to Find
// or ForEach.
void TCellStore::Finish() {
  if (!FLoose.empty()) {
    // Files normally list cells in order, but nothing forces them to: sort, and let a later cell
    // of the same address replace an earlier one.
    std::vector<TCell> All;
    All.reserve(FLoose.size());
    ForEach([&](const TCell &C) { All.push_back(C); });
    All.insert(All.end(), FLoose.begin(), FLoose.end());
    // Frees the loose cells' memory before the sorted copy is encoded.
    FLoose = std::vector<TCell>();
    auto Before = [](const TCell &A, const TCell &B) { return A.Row != B.Row ? A.Row < B.Row : A.Col < B.Col; };
    // The sort is stable, so cells with the same address keep their file order, and the last one
    // of each run is the one that came last in the file.
    std::stable_sort(All.begin(), All.end(), Before);
    *this = TCellStore();
    // The store was reset just above, so Encode sees a fresh order check and fresh maxima. Only
    // the last cell of each run with equal addresses is encoded. For example, A1=1, B1=2, then a
    // late A1=3 gives the sorted list A1=1, A1=3, B1=2, and only A1=3 and B1=2 are kept.
    for (std::size_t i = 0; i < All.size(); ++i)
      if (i + 1 == All.size() || All[i + 1].Row != All[i].Row || All[i + 1].Col != All[i].Col)
        Encode(All[i]);
  }
  // Drops spare capacity from the row index and from the last block, which may be only partly
  // filled.
  FRows.shrink_to_fit();
  if (!FBlocks.empty())
    FBlocks.back().shrink_to_fit();
}

// The hint lives in members that Find, although const, updates. It lets a read along a row
// continue from the last cell found instead of a binary search and a scan from the row's start:
// asking for B5 after A5 decodes from A5's record. The hint applies only to the same row and a
// column at or after the one last asked for. FHintRow < FRows.size() keeps the index inside the
// row table.
bool TCellStore::Find(std::uint32_t ARow, std::uint32_t ACol, TCell &ACell) const {
  std::size_t Index;
  std::uint32_t Offset;
  if (FHint && FHintRow < FRows.size() && FRows[FHintRow].Row == ARow && ACol >= FHintCol) {
    // Reading along a row (or the same cell again): go on from the last cell found.
    Index = FHintRow;
    Offset = FHintOffset;
  } else {
    auto It = std::lower_bound(FRows.begin(), FRows.end(), ARow,
                               [](const TRowStart &R, std::uint32_t Row) { return R.Row < Row; });
    if (It == FRows.end() || It->Row != ARow)
      return false;
    Index = std::size_t(It - FRows.begin());
    Offset = It->Offset;
  }
  const std::uint32_t End = RowEnd(Index);
  TCell Cell;
  // Cells in a row are in increasing column order, so the scan stops at the first column at or
  // past ACol, and a larger column means the cell is absent. A failed search leaves the hint
  // unchanged.
  while (Offset < End) {
    const std::uint32_t At = Offset;
    Decode(Offset, ARow, Cell);
    if (Cell.Col >= ACol) {
      if (Cell.Col != ACol)
        return false;
      ACell = Cell;
      FHint = true;
      FHintRow = Index;
      FHintOffset = At; // the cell found
      FHintCol = ACol;
      return true;
    }
  }
  return false;
}

// Visits every packed cell in row, then column, order, decoding each into one reused TCell. Cells
// still waiting in FLoose are not visited; Finish relies on exactly this to collect only the
// packed ones.
void TCellStore::ForEach(const std::function<void(const TCell &)> &AVisit) const {
  TCell Cell;
  for (std::size_t i = 0; i < FRows.size(); ++i) {
    std::uint32_t Offset = FRows[i].Offset;
    const std::uint32_t End = RowEnd(i);
    while (Offset < End) {
      Decode(Offset, FRows[i].Row, Cell);
      AVisit(Cell);
    }
  }
}

// Sets Loaded only after Finish, so a sheet whose reading threw stays unloaded.
void TWorkbook::TData::FinishSheet(TSheet &ASheet) {
  ASheet.Cells.Finish();
  ASheet.Loaded = true;
}

// Cells and widths are cleared before reading, so a retry after a failed read starts from nothing
// rather than from a partial sheet. The kind chooses the reader. Once the sheet is marked loaded,
// the archive may be let go if this was the last sheet.
void TWorkbook::TData::LoadSheet(TSheet &ASheet) {
  if (ASheet.Loaded)
    return;
  ASheet.Cells.Clear();
  ASheet.Widths.clear();
  ASheet.DefaultWidth = 0;
  if (Kind == TKind::wkXlsx)
    XlsxLoadSheet(*this, ASheet);
  else
    XlsLoadSheet(*this, ASheet);
  FinishSheet(ASheet);
  CloseArchiveWhenLoaded();
}

// Only archive workbooks hold a handle, and it is kept until no sheet is left unread, since any
// sheet can still be loaded later.
void TWorkbook::TData::CloseArchiveWhenLoaded() {
  if (Kind != TKind::wkXlsx || !std::all_of(Sheets.begin(), Sheets.end(), [](const TSheet &S) { return S.Loaded; }))
    return;
  // Nothing more is read from the archive once every sheet is loaded: the file is let go (so it
  // can be saved over or moved while the workbook is still shown), or the bytes held for it.
  Zip.reset(); // first: an archive read from memory reads from Bytes
  Bytes = QByteArray();
}

// ---- XML scanning -----------------------------------------------------------------------------------

namespace {

// Reads one part of the archive in pieces, so a large sheet never has to be held whole.
class TPartReader {
public:
  // Before opening, the entry's declared size (when the archive gives one) must fit in what is
  // left of the whole workbook's unpacked budget. Read counts the bytes actually produced against
  // the same budget.
  TPartReader(TWorkbook::TData &AData, zip_t *AZip, zip_uint64_t AIndex) : FData(AData) {
    zip_stat_t Stat;
    zip_stat_init(&Stat);
    if (zip_stat_index(AZip, AIndex, 0, &Stat) != 0)
      AData.Damaged();
    if ((Stat.valid & ZIP_STAT_SIZE) && Stat.size > zip_uint64_t(TWorkbook::MaxUnpackedSize - AData.Unpacked))
      AData.TooLarge();
    FFile = zip_fopen_index(AZip, AIndex, 0);
    if (!FFile)
      AData.Damaged();
  }
  // Closes the entry on every path, including when Damaged or TooLarge from Read unwinds past the
  // reader.
  ~TPartReader() {
    if (FFile)
      zip_fclose(FFile);
  }
  TPartReader(const TPartReader &) = delete;
  TPartReader &operator=(const TPartReader &) = delete;

  // Appends up to AMax bytes; 0 at the end.
  std::size_t Read(std::string &AInto, std::size_t AMax) {
    // The string grows by AMax and is cut back to what arrived, so no second buffer is needed. On
    // a read error it is restored before Damaged throws. Unpacked is a running total over every
    // part of the workbook.
    std::size_t Old = AInto.size();
    AInto.resize(Old + AMax);
    zip_int64_t Got = zip_fread(FFile, AInto.data() + Old, AMax);
    if (Got < 0) {
      AInto.resize(Old);
      FData.Damaged();
    }
    AInto.resize(Old + std::size_t(Got));
    FData.Unpacked += Got;
    if (FData.Unpacked > TWorkbook::MaxUnpackedSize)
      FData.TooLarge();
    return std::size_t(Got);
  }

private:
  TWorkbook::TData &FData;
  zip_file_t *FFile = nullptr;
};

// The four whitespace characters XML allows between names and attributes.
inline bool IsXmlSpace(char C) {
  return C == ' ' || C == '\n' || C == '\r' || C == '\t';
}

// Strips a namespace prefix, so "x:row" gives "row" and elements match whatever prefix a writer
// chose.
std::string_view LocalName(std::string_view AName) {
  std::size_t Colon = AName.rfind(':');
  return Colon == std::string_view::npos ? AName : AName.substr(Colon + 1);
}

// Appends the UTF-8 of a code point.
void AppendUtf8(std::string &AOut, std::uint32_t ACode) {
  // Zero, values above the Unicode range and surrogate halves become U+FFFD, so a character
  // reference never yields an invalid UTF-8 sequence or a NUL. As an example, 0x20AC is below
  // 0x10000 and gives the three bytes E2 82 AC.
  if (ACode == 0 || ACode > 0x10FFFF || (ACode >= 0xD800 && ACode <= 0xDFFF))
    ACode = 0xFFFD;
  if (ACode < 0x80) {
    AOut += char(ACode);
  } else if (ACode < 0x800) {
    AOut += char(0xC0 | (ACode >> 6));
    AOut += char(0x80 | (ACode & 0x3F));
  } else if (ACode < 0x10000) {
    AOut += char(0xE0 | (ACode >> 12));
    AOut += char(0x80 | ((ACode >> 6) & 0x3F));
    AOut += char(0x80 | (ACode & 0x3F));
  } else {
    AOut += char(0xF0 | (ACode >> 18));
    AOut += char(0x80 | ((ACode >> 12) & 0x3F));
    AOut += char(0x80 | ((ACode >> 6) & 0x3F));
    AOut += char(0x80 | (ACode & 0x3F));
  }
}

// Decodes the five XML entities and character references.
void AppendDecoded(std::string &AOut, std::string_view AText) {
  // Text between entities is copied as one run. An "&" with no ";" within 12 characters, an
  // unknown name or a malformed number is copied literally, and the scan goes on from the next
  // character, so "AT&T" passes through unchanged. Both "&#65;" and "&#x41;" append "A".
  for (std::size_t i = 0; i < AText.size(); ++i) {
    char C = AText[i];
    if (C != '&') {
      // Copy the run up to the next entity at once.
      std::size_t Next = AText.find('&', i);
      if (Next == std::string_view::npos)
        Next = AText.size();
      AOut.append(AText.data() + i, Next - i);
      // Set one short so that the loop's ++i lands on the "&", or on the end.
      i = Next - 1;
      continue;
    }
    std::size_t End = AText.find(';', i);
    if (End == std::string_view::npos || End - i > 12) {
      AOut += C;
      continue;
    }
    std::string_view Entity = AText.substr(i + 1, End - i - 1);
    if (Entity == "amp")
      AOut += '&';
    else if (Entity == "lt")
      AOut += '<';
    else if (Entity == "gt")
      AOut += '>';
    else if (Entity == "quot")
      AOut += '"';
    else if (Entity == "apos")
      AOut += '\'';
    else if (Entity.size() > 1 && Entity[0] == '#') {
      std::uint32_t Code = 0;
      bool Hex = Entity[1] == 'x' || Entity[1] == 'X';
      std::string_view Digits = Entity.substr(Hex ? 2 : 1);
      auto Result = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code, Hex ? 16 : 10);
      if (Result.ec != std::errc() || Result.ptr != Digits.data() + Digits.size()) {
        AOut += C;
        continue;
      }
      AppendUtf8(AOut, Code);
    } else {
      AOut += C;
      continue;
    }
    // Continues after the ";" of the entity just decoded.
    i = End;
  }
}

// Texts in the archive escape characters XML cannot hold as _xHHHH_ (a carriage return is _x000D_).
QString UnescapeOoxml(const std::string &AUtf8) {
  // Returns at once when no "_x" occurs. Otherwise each "_x" with four hex digits and a closing
  // "_" becomes that UTF-16 unit, so "a_x000D_b" gives "a", a carriage return and "b". A pattern
  // whose four characters do not read as hex is copied unchanged.
  QString Text = QString::fromUtf8(AUtf8.data(), qsizetype(AUtf8.size()));
  if (AUtf8.find("_x") == std::string::npos)
    return Text;
  QString Out;
  Out.reserve(Text.size());
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] == QLatin1Char('_') && i + 6 < Text.size() && Text[i + 1] == QLatin1Char('x') &&
        Text[i + 6] == QLatin1Char('_')) {
      bool Ok = false;
      uint Code = Text.mid(i + 2, 4).toUInt(&Ok, 16);
      if (Ok) {
        Out += QChar(char16_t(Code));
        i += 6;
        continue;
      }
    }
    Out += Text[i];
  }
  return Out;
}

// A small pull scanner over one XML part read in pieces: start tags with their attributes, end
// tags and text. Enough for the sheet and shared-string parts, which can be far larger than the
// rest; the small parts go through pugixml.
class TXmlScanner {
public:
  // Start is a start tag, possibly self-closing, with its name and attributes. End is an end tag
  // with its name. Text is decoded text or CDATA content. Done means the part is used up.
  enum class TEvent { Start, End, Text, Done };

  TXmlScanner(TWorkbook::TData &AData, TPartReader &AReader) : FData(AData), FReader(AReader) {}

  // Text runs up to the next "<" and may span many pieces; Find and TagEnd read more as needed.
  // Declarations, comments and other "<!" markup are skipped. Text and a CDATA section that
  // follows it arrive as separate Text events, so callers append rather than assign.
  TEvent Next() {
    for (;;) {
      if (FPos >= FBuf.size() && !Fill())
        return TEvent::Done;
      if (FBuf[FPos] != '<') {
        std::size_t End = Find("<", FPos);
        if (End == std::string::npos)
          End = FBuf.size(); // text at the end of the part
        FText.clear();
        AppendDecoded(FText, std::string_view(FBuf).substr(FPos, End - FPos));
        FPos = End;
        FName = {};
        return TEvent::Text;
      }
      // Markup.
      if (FBuf.size() - FPos < 2)
        Fill();
      char Second = FPos + 1 < FBuf.size() ? FBuf[FPos + 1] : '\0';
      if (Second == '?') {
        Skip("?>");
        continue;
      }
      if (Second == '!' && Starts("<!--")) {
        Skip("-->");
        continue;
      }
      // CDATA content is copied raw, without entity decoding. The 9 is the length of "<![CDATA[".
      if (Second == '!' && Starts("<![CDATA[")) {
        std::size_t End = Find("]]>", FPos);
        if (End == std::string::npos)
          FData.Damaged();
        FText.assign(FBuf, FPos + 9, End - FPos - 9);
        FPos = End + 3;
        FName = {};
        return TEvent::Text;
      }
      if (Second == '!') {
        Skip(">");
        continue;
      }
      // FPos moves past the tag, but its bytes stay in FBuf until the next Fill erases them. That
      // is why the name and attribute views hold only until the next call of Next.
      std::size_t End = TagEnd(FPos);
      std::string_view Tag = std::string_view(FBuf).substr(FPos + 1, End - FPos - 1);
      FPos = End + 1;
      if (!Tag.empty() && Tag[0] == '/') {
        FName = LocalName(Trim(Tag.substr(1)));
        return TEvent::End;
      }
      // A tag such as <c r="A1"/> is parsed without its slash, and no End event follows it, so
      // callers check SelfClosing rather than wait for an end tag.
      FSelfClosing = !Tag.empty() && Tag.back() == '/';
      if (FSelfClosing)
        Tag.remove_suffix(1);
      ParseTag(Tag);
      return TEvent::Start;
    }
  }

  // Valid until the next call of Next: it points into the scanner's buffer.
  std::string_view Name() const { return FName; }
  const std::string &Text() const { return FText; }
  bool SelfClosing() const { return FSelfClosing; }
  // The decoded value of an attribute of the last start tag (by local name), or null.
  // Valid until the next call of Next.
  const std::string_view *Attribute(std::string_view ALocalName) const {
    // A linear search over the attributes of the last tag; when a name repeats, the first
    // occurrence is returned.
    for (std::size_t i = 0; i < FAttributeCount; ++i)
      if (LocalName(FAttributes[i].first) == ALocalName)
        return &FAttributes[i].second;
    return nullptr;
  }

private:
  // Pieces of 256 KiB are read at a time. A single unconsumed token over 64 MiB makes the workbook
  // too large, rather than letting the buffer grow without bound.
  static constexpr std::size_t Chunk = 256 * 1024;
  static constexpr std::size_t MaxToken = 64 * 1024 * 1024;

  // Drops what was consumed and reads the next piece; false when nothing more came.
  bool Fill() {
    // Erasing moves the unread bytes to the front. Offsets kept across a Fill must therefore be
    // relative to FPos, as in Find, Starts and TagEnd.
    if (FPos > 0) {
      FBuf.erase(0, FPos);
      FPos = 0;
    }
    if (FEof)
      return false;
    // After the erase, FBuf holds only the token still being looked for, so its size is that
    // token's size.
    if (FBuf.size() > MaxToken)
      FData.TooLarge();
    if (FReader.Read(FBuf, Chunk) == 0) {
      FEof = true;
      return false;
    }
    return true;
  }
  bool Starts(const char *APrefix) {
    // Reads until the prefix length is buffered or the part ends. compare on a shorter tail is
    // non-zero, so a prefix cut off by the end of the part does not match.
    std::size_t N = std::strlen(APrefix);
    while (FBuf.size() - FPos < N)
      if (!Fill())
        break;
    return FBuf.compare(FPos, N, APrefix) == 0;
  }
  // Finds ANeedle at or after AFrom, reading more as needed; npos at the end of the part. Reading
  // more moves the buffer, so the result is relative to the buffer as it is on return.
  std::size_t Find(const char *ANeedle, std::size_t AFrom) {
    // The offset is kept relative to FPos so it survives Fill's erase. After a miss, the next
    // search starts N - 1 bytes before the old end, so a needle split between pieces is still
    // found. With 10 bytes held and "]]>", it starts at offset 8.
    std::size_t Offset = AFrom - FPos;
    std::size_t N = std::strlen(ANeedle);
    for (;;) {
      std::size_t At = FBuf.find(ANeedle, FPos + Offset);
      if (At != std::string::npos)
        return At;
      std::size_t Have = FBuf.size() - FPos;
      Offset = Have >= N ? Have - N + 1 : 0;
      if (!Fill())
        return std::string::npos;
    }
  }
  void Skip(const char *AEnd) {
    // A construct that never closes before the end of the part is damage.
    std::size_t End = Find(AEnd, FPos);
    if (End == std::string::npos)
      FData.Damaged();
    FPos = End + std::strlen(AEnd);
  }
  // The ">" that closes the tag at APos; quoted attribute values may hold ">".
  std::size_t TagEnd(std::size_t APos) {
    // Quote state and the scanned offset carry over a Fill, so a quoted ">" is never taken for the
    // tag's end even when the value spans pieces. A tag that never closes is damage.
    std::size_t Offset = APos - FPos;
    char Quote = 0;
    for (;;) {
      std::size_t i = FPos + Offset;
      const std::size_t Size = FBuf.size();
      while (i < Size) {
        if (Quote) {
          // Jump over the quoted value at once.
          const void *End = std::memchr(FBuf.data() + i, Quote, Size - i);
          if (!End) {
            i = Size;
            break;
          }
          i = std::size_t(static_cast<const char *>(End) - FBuf.data()) + 1;
          Quote = 0;
          continue;
        }
        char C = FBuf[i];
        if (C == '>')
          return i;
        if (C == '"' || C == '\'')
          Quote = C;
        ++i;
      }
      Offset = Size - FPos;
      if (!Fill())
        FData.Damaged();
    }
  }
  static std::string_view Trim(std::string_view S) {
    while (!S.empty() && IsXmlSpace((S.front())))
      S.remove_prefix(1);
    while (!S.empty() && IsXmlSpace((S.back())))
      S.remove_suffix(1);
    return S;
  }
  // For example, "row r=\"5\" spans=\"1:3\"" splits into the name "row" and two pairs. Parsing
  // stops at the first attribute without a quoted value, and a value whose quote never closes is
  // damage. FAttributes only grows; FAttributeCount marks the live entries, so slots are reused
  // from tag to tag.
  void ParseTag(std::string_view ATag) {
    FAttributeCount = 0;
    std::size_t i = 0;
    while (i < ATag.size() && !IsXmlSpace((ATag[i])))
      ++i;
    FName = LocalName(ATag.substr(0, i));
    while (i < ATag.size()) {
      while (i < ATag.size() && IsXmlSpace((ATag[i])))
        ++i;
      std::size_t NameStart = i;
      while (i < ATag.size() && ATag[i] != '=' && !IsXmlSpace((ATag[i])))
        ++i;
      std::string_view AttrName = ATag.substr(NameStart, i - NameStart);
      while (i < ATag.size() && (ATag[i] == '=' || IsXmlSpace((ATag[i]))))
        ++i;
      if (i >= ATag.size() || (ATag[i] != '"' && ATag[i] != '\''))
        break;
      char Quote = ATag[i++];
      std::size_t ValueEnd = ATag.find(Quote, i);
      if (ValueEnd == std::string_view::npos)
        FData.Damaged();
      if (!AttrName.empty()) {
        // Names and values are views into the buffer; only a value holding an entity is decoded,
        // into a string of its own (kept at a fixed address, so the view stays good).
        if (FAttributeCount == FAttributes.size())
          FAttributes.emplace_back();
        auto &Slot = FAttributes[FAttributeCount];
        Slot.first = AttrName;
        std::string_view Raw = ATag.substr(i, ValueEnd - i);
        if (Raw.find('&') == std::string_view::npos) {
          Slot.second = Raw;
        } else {
          // Each slot index owns one decoded string through a unique_ptr. Growing FDecoded moves
          // the pointers, not the strings, so views handed out earlier stay good.
          while (FDecoded.size() <= FAttributeCount)
            FDecoded.push_back(std::make_unique<std::string>());
          std::string &Decoded = *FDecoded[FAttributeCount];
          Decoded.clear();
          AppendDecoded(Decoded, Raw);
          Slot.second = Decoded;
        }
        ++FAttributeCount;
      }
      i = ValueEnd + 1;
    }
  }

  TWorkbook::TData &FData;
  TPartReader &FReader;
  // Bytes from FPos on are unread; the bytes before FPos are consumed and wait for the next Fill
  // to erase them.
  std::string FBuf;
  std::size_t FPos = 0;
  bool FEof = false;
  // Points into FBuf for tags; it is empty after a Text event.
  std::string_view FName;
  std::string FText;
  bool FSelfClosing = false;
  std::vector<std::pair<std::string_view, std::string_view>> FAttributes;
  std::vector<std::unique_ptr<std::string>> FDecoded;
  std::size_t FAttributeCount = 0;
};

// ---- The archive ------------------------------------------------------------------------------------

// The archive, opened once for the workbook's life (sheets are read when first shown): from the
// file itself when the workbook came from one, so its bytes are never all in memory at once.
class TZip {
public:
  // Opens the archive only once per TData, and later TZip objects reuse AData.Zip. Without a file
  // name, the source reads straight from AData.Bytes, so Bytes must outlive the handle.
  // CloseArchiveWhenLoaded keeps to this by resetting Zip before clearing Bytes.
  explicit TZip(TWorkbook::TData &AData) : FData(AData) {
    if (!AData.Zip) {
      zip_error_t Error;
      zip_error_init(&Error);
      zip_source_t *Source =
          AData.FileName.isEmpty()
              ? zip_source_buffer_create(AData.Bytes.constData(), zip_uint64_t(AData.Bytes.size()), 0, &Error)
              : zip_source_file_create(QFile::encodeName(AData.FileName).constData(), 0, -1, &Error);
      if (!Source) {
        zip_error_fini(&Error);
        AData.Damaged();
      }
      // No consistency check of the local headers against the central directory: writers differ
      // in small things there (times, flags), and every part read is checked as it is unpacked.
      zip_t *Zip = zip_open_from_source(Source, ZIP_RDONLY, &Error);
      // Here zip_open_from_source did not take the source, so it is freed before Damaged throws.
      // The error record is released on each path.
      if (!Zip) {
        zip_source_free(Source);
        zip_error_fini(&Error);
        AData.Damaged();
      }
      zip_error_fini(&Error);
      // zip_discard closes without writing anything back. Sharing the handle lets every TZip
      // borrow it without owning it.
      AData.Zip = std::shared_ptr<zip_t>(Zip, [](zip_t *AZip) { zip_discard(AZip); });
    }
    FZip = AData.Zip.get();
  }
  TZip(const TZip &) = delete;
  TZip &operator=(const TZip &) = delete;

  zip_t *Handle() const { return FZip; }

  // The entry of a part, or -1 when the archive has none of that name (letter case ignored, as
  // some writers differ in it).
  zip_int64_t Locate(const QString &APart) const {
    QByteArray Name = APart.toUtf8();
    return zip_name_locate(FZip, Name.constData(), ZIP_FL_NOCASE);
  }

  // A small part, read whole and parsed with pugixml. False when the archive has no such part.
  bool LoadXml(const QString &APart, pugi::xml_document &ADoc) const {
    // A missing part returns false and is left to the caller; text that does not parse is damage.
    // The part is read in 1 MiB steps and refused past 64 MiB, while TPartReader also counts it
    // against the workbook's budget.
    zip_int64_t Index = Locate(APart);
    if (Index < 0)
      return false;
    TPartReader Reader(FData, FZip, zip_uint64_t(Index));
    std::string Text;
    while (Reader.Read(Text, 1 << 20) > 0) {
      if (Text.size() > std::size_t(64 * 1024 * 1024))
        FData.TooLarge();
    }
    pugi::xml_parse_result Result = ADoc.load_buffer(Text.data(), Text.size(), pugi::parse_default);
    if (!Result)
      FData.Damaged();
    return true;
  }

private:
  TWorkbook::TData &FData;
  zip_t *FZip = nullptr;
};

std::string_view NodeName(const pugi::xml_node &ANode) {
  return LocalName(ANode.name());
}

// On no match this returns an empty node. pugixml lets empty nodes chain: a child of an empty node
// is empty, and an attribute of one has value "" and as_int 0. Several lookups below rely on that
// for missing elements.
pugi::xml_node Child(const pugi::xml_node &AParent, std::string_view ALocalName) {
  for (pugi::xml_node Node : AParent.children())
    if (NodeName(Node) == ALocalName)
      return Node;
  return pugi::xml_node();
}

pugi::xml_attribute Attr(const pugi::xml_node &ANode, std::string_view ALocalName) {
  for (pugi::xml_attribute A : ANode.attributes())
    if (LocalName(A.name()) == ALocalName)
      return A;
  return pugi::xml_attribute();
}

QString Utf8(const char *AText) {
  return QString::fromUtf8(AText);
}

// A relationship target, relative to the folder of the part that names it. A target that climbs
// above the root of the package (more ".." than the path is deep) names no part: AValid is false.
QString ResolvePart(const QString &ABasePart, const QString &ATarget, bool &AValid) {
  // With base "xl/workbook.xml", the target "worksheets/sheet1.xml" gives
  // "xl/worksheets/sheet1.xml", and "../x.xml" gives "x.xml". A target starting with "/" is taken
  // from the root. The split drops empty pieces, so a result never starts with "/".
  AValid = true;
  QString Path = ATarget;
  if (!Path.startsWith(QLatin1Char('/'))) {
    qsizetype Slash = ABasePart.lastIndexOf(QLatin1Char('/'));
    Path = (Slash >= 0 ? ABasePart.left(Slash + 1) : QString()) + Path;
  }
  QStringList Out;
  for (const QString &Piece : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (Piece == QLatin1String("..")) {
      if (Out.isEmpty()) {
        AValid = false;
        return QString();
      }
      Out.removeLast();
    } else if (Piece != QLatin1String(".")) {
      Out << Piece;
    }
  }
  return Out.join(QLatin1Char('/'));
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name of the package gives
// "_rels/.rels".
QString RelsPartOf(const QString &APart) {
  qsizetype Slash = APart.lastIndexOf(QLatin1Char('/'));
  return APart.left(Slash + 1) + QStringLiteral("_rels/") + APart.mid(Slash + 1) + QStringLiteral(".rels");
}

struct TRelationship {
  QString Type;
  QString Target;
  bool Valid = true; // false: the target names no part of the package
};

// Maps each relationship id to its type and resolved target. External targets are skipped, and a
// missing relationships part gives an empty map. When an id repeats, insert keeps the later one.
QHash<QString, TRelationship> ReadRelationships(const TZip &AZip, const QString &APart) {
  QHash<QString, TRelationship> Map;
  pugi::xml_document Doc;
  if (!AZip.LoadXml(RelsPartOf(APart), Doc))
    return Map;
  for (pugi::xml_node Node : Child(Doc, "Relationships").children()) {
    if (NodeName(Node) != "Relationship")
      continue;
    if (QString::fromUtf8(Attr(Node, "TargetMode").value()) == QLatin1String("External"))
      continue;
    // A relationship whose target is no part is kept, marked: it is damage only when it is used
    // (a workbook may carry relationships this reader never follows).
    TRelationship R;
    R.Type = Utf8(Attr(Node, "Type").value());
    R.Target = ResolvePart(APart, Utf8(Attr(Node, "Target").value()), R.Valid);
    Map.insert(Utf8(Attr(Node, "Id").value()), R);
  }
  return Map;
}

// The target of the first relationship of that type; empty when there is none. One that names no
// part is damage.
QString FindByType(const TWorkbook::TData &AData, const QHash<QString, TRelationship> &ARels, QLatin1String ATypeEnd) {
  // Types match by their ending, so any namespace URI before it is accepted. When several
  // relationships share a type, the one taken follows the hash's iteration order.
  for (const auto &R : ARels)
    if (R.Type.endsWith(ATypeEnd)) {
      if (!R.Valid)
        AData.Damaged();
      return R.Target;
    }
  return QString();
}

// Only "1" and "true" count; an absent attribute reads as "" and is false.
bool XmlTrue(const pugi::xml_attribute &A) {
  std::string_view V = A.value();
  return V == "1" || V == "true";
}

// An absent or unknown value is general alignment, and "centerContinuous" is shown centred.
THorizontalAlignment HorizontalOf(std::string_view A) {
  if (A == "left")
    return THorizontalAlignment::haLeft;
  if (A == "center" || A == "centerContinuous")
    return THorizontalAlignment::haCenter;
  if (A == "right")
    return THorizontalAlignment::haRight;
  return THorizontalAlignment::haGeneral;
}

// An absent or unknown value is bottom.
TVerticalAlignment VerticalOf(std::string_view A) {
  if (A == "top")
    return TVerticalAlignment::vaTop;
  if (A == "center")
    return TVerticalAlignment::vaCenter;
  return TVerticalAlignment::vaBottom;
}

// A cell's "s" attribute refers to a position in cellXfs, so styles are appended in file order and
// never skipped. Without a styles part nothing is added, and every cell formats with id 0.
void ReadStyles(TWorkbook::TData &AData, const TZip &AZip, const QString &APart) {
  pugi::xml_document Doc;
  if (APart.isEmpty() || !AZip.LoadXml(APart, Doc))
    return;
  pugi::xml_node Sheet = Child(Doc, "styleSheet");
  for (pugi::xml_node Node : Child(Sheet, "numFmts").children()) {
    if (NodeName(Node) == "numFmt")
      AData.Formats.insert(Attr(Node, "numFmtId").as_int(), Utf8(Attr(Node, "formatCode").value()));
  }
  for (pugi::xml_node Node : Child(Sheet, "cellXfs").children()) {
    if (NodeName(Node) != "xf")
      continue;
    if (AData.Styles.size() >= 1000000)
      AData.TooLarge();
    TStyle Style;
    Style.FormatId = Attr(Node, "numFmtId").as_int();
    if (pugi::xml_node Align = Child(Node, "alignment")) {
      Style.Alignment.Horizontal = HorizontalOf(Attr(Align, "horizontal").value());
      Style.Alignment.Vertical = VerticalOf(Attr(Align, "vertical").value());
      Style.Alignment.Wrap = XmlTrue(Attr(Align, "wrapText"));
    }
    AData.Styles.push_back(Style);
  }
}

void ReadSharedStrings(TWorkbook::TData &AData, const TZip &AZip, const QString &APart) {
  // Each si adds exactly one entry, in order, and cells refer to entries by that position, which
  // is why a self-closing si still adds an empty string. Text is gathered only inside t and
  // outside rPh, so rich-text runs join and phonetic readings are left out. A single string is
  // capped at 4 MiB.
  if (APart.isEmpty())
    return;
  zip_int64_t Index = AZip.Locate(APart);
  if (Index < 0)
    return;
  TPartReader Reader(AData, AZip.Handle(), zip_uint64_t(Index));
  TXmlScanner Xml(AData, Reader);
  std::string Text;
  bool InItem = false, InT = false;
  int Phonetic = 0;
  for (;;) {
    TXmlScanner::TEvent E = Xml.Next();
    if (E == TXmlScanner::TEvent::Done)
      break;
    const std::string_view Name = Xml.Name(); // compares length first, unlike std::string with a literal
    if (E == TXmlScanner::TEvent::Start) {
      if (Name == "si") {
        Text.clear();
        InItem = !Xml.SelfClosing();
        if (!InItem)
          AData.AddString(QString());
      } else if (Name == "rPh" && !Xml.SelfClosing()) {
        ++Phonetic;
      } else if (Name == "t" && !Xml.SelfClosing()) {
        InT = true;
      }
    } else if (E == TXmlScanner::TEvent::End) {
      if (Name == "si" && InItem) {
        AData.AddString(UnescapeOoxml(Text));
        InItem = false;
      } else if (Name == "rPh" && Phonetic > 0) {
        --Phonetic;
      } else if (Name == "t") {
        InT = false;
      }
    } else if (E == TXmlScanner::TEvent::Text && InItem && InT && Phonetic == 0) {
      Text += Xml.Text();
      if (Text.size() > std::size_t(4 * 1024 * 1024))
        AData.TooLarge();
    }
  }
}

// Trims XML whitespace and allows one leading "+", which from_chars rejects. The whole remaining
// text must be consumed and non-empty, so " +2 " gives 2, "1.5E3" gives 1500, and "" or "2x" fail.
bool ParseNumber(const std::string &AText, double &AValue) {
  const char *Begin = AText.data();
  const char *End = Begin + AText.size();
  while (Begin < End && IsXmlSpace((*Begin)))
    ++Begin;
  while (End > Begin && IsXmlSpace((End[-1])))
    --End;
  if (Begin < End && *Begin == '+')
    ++Begin;
  auto Result = std::from_chars(Begin, End, AValue);
  return Result.ec == std::errc() && Result.ptr == End && Begin != End;
}

// "B7" in a sheet part (no "$", upper case) to row and column; false when it is none.
bool ParseCellRef(std::string_view ARef, std::uint32_t &ARow, std::uint32_t &ACol) {
  // "AB12" reads A as 1 and then B as 1 * 26 + 2 = 28, with row 12. Letters are upper-cased first,
  // so "ab12" reads the same. Letters without digits, a column over 16384, a row over 1048576 and
  // row 0 are all rejected.
  std::size_t i = 0;
  std::uint32_t Col = 0, Row = 0;
  while (i < ARef.size() && std::isalpha(static_cast<unsigned char>(ARef[i]))) {
    Col = Col * 26 + std::uint32_t(std::toupper(static_cast<unsigned char>(ARef[i])) - 'A' + 1);
    if (Col > 16384)
      return false;
    ++i;
  }
  if (i == 0 || i == ARef.size())
    return false;
  for (; i < ARef.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(ARef[i])))
      return false;
    Row = Row * 10 + std::uint32_t(ARef[i] - '0');
    if (Row > 1048576)
      return false;
  }
  if (Row == 0)
    return false;
  ARow = Row;
  ACol = Col;
  return true;
}

// Counts days from 1899-12-30 and adds the fraction of the day, so "1900-01-01T12:00:00" gives 2 +
// 0.5 = 2.5.
double IsoDateToSerial(const std::string &AText, bool &AOk) {
  QDateTime Time = QDateTime::fromString(QString::fromLatin1(AText.c_str()).trimmed(), Qt::ISODateWithMs);
  AOk = Time.isValid();
  if (!AOk)
    return 0;
  qint64 Days = QDate(1899, 12, 30).daysTo(Time.date());
  return double(Days) + double(Time.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

// The package relationships name the workbook part, with "xl/workbook.xml" as the fallback. The
// workbook part lists the sheets, and its own relationships lead to their parts, the styles and
// the shared strings. Sheet cells are not read here. A missing workbook part next to an
// "EncryptedPackage" entry is reported as a password-protected file.
void XlsxOpen(TWorkbook::TData &AData) {
  AData.Kind = TWorkbook::TData::TKind::wkXlsx;
  TZip Zip(AData);
  QHash<QString, TRelationship> Root = ReadRelationships(Zip, QString());
  QString WorkbookPart = FindByType(AData, Root, QLatin1String("/officeDocument"));
  if (WorkbookPart.isEmpty())
    WorkbookPart = QStringLiteral("xl/workbook.xml");
  pugi::xml_document Doc;
  if (!Zip.LoadXml(WorkbookPart, Doc)) {
    if (Zip.Locate(QStringLiteral("EncryptedPackage")) >= 0)
      throw EVornalkError(QStringLiteral("The workbook \"%1\" is protected by a password.").arg(AData.Name));
    throw EVornalkError(QStringLiteral("The file \"%1\" is not a workbook.").arg(AData.Name));
  }
  pugi::xml_node Book = Child(Doc, "workbook");
  if (!Book)
    throw EVornalkError(QStringLiteral("The file \"%1\" is not a workbook.").arg(AData.Name));
  // A missing workbookPr chains to an empty attribute, which is false.
  AData.Date1904 = XmlTrue(Attr(Child(Book, "workbookPr"), "date1904"));
  QHash<QString, TRelationship> Rels = ReadRelationships(Zip, WorkbookPart);
  for (pugi::xml_node Node : Child(Book, "sheets").children()) {
    if (NodeName(Node) != "sheet")
      continue;
    if (AData.Sheets.size() >= 65536)
      AData.TooLarge();
    TSheet Sheet;
    Sheet.Name = Utf8(Attr(Node, "name").value());
    std::string_view State = Attr(Node, "state").value();
    Sheet.Hidden = State == "hidden" || State == "veryHidden";
    // The relationship id is "r:id" (any prefix); "sheetId" is another attribute.
    QString Id;
    // When several attributes end in ":id", the last one wins. A sheet with no matching
    // relationship keeps an empty Part and shows no cells.
    for (pugi::xml_attribute A : Node.attributes()) {
      std::string_view N = A.name();
      if (N.size() > 3 && N.substr(N.size() - 3) == ":id")
        Id = Utf8(A.value());
    }
    auto Rel = Rels.constFind(Id);
    if (Rel != Rels.constEnd()) {
      if (!Rel->Valid)
        AData.Damaged();
      Sheet.Part = Rel->Target;
    }
    AData.Sheets.push_back(std::move(Sheet));
  }
  // Each sheet has a part of its own. Sheets sharing one would have it unpacked once per sheet,
  // which multiplies every limit on a part by the number of sheets: such a file is refused.
  QSet<QString> Parts;
  for (const TSheet &S : AData.Sheets) {
    if (S.Part.isEmpty())
      continue;
    // Parts are compared case-folded because Locate ignores case, so "Sheet1.xml" and "sheet1.xml"
    // count as one part.
    QString Key = S.Part.toCaseFolded();
    if (Parts.contains(Key))
      AData.Damaged();
    Parts.insert(Key);
  }
  // A missing bookViews or workbookView chains to 0, and an out-of-range tab falls back to the
  // first sheet.
  int Active = Attr(Child(Child(Book, "bookViews"), "workbookView"), "activeTab").as_int();
  AData.Active = (Active >= 0 && Active < int(AData.Sheets.size())) ? Active : 0;
  ReadStyles(AData, Zip, FindByType(AData, Rels, QLatin1String("/styles")));
  ReadSharedStrings(AData, Zip, FindByType(AData, Rels, QLatin1String("/sharedStrings")));
  // Shared strings take indexes 0 to SharedCount - 1. Strings added later for str, inlineStr and
  // error cells come after them, so an "s" cell, which must be below SharedCount, can never reach
  // a cell's own string.
  AData.SharedCount = AData.Strings.size();
}

// Before sheetData, only column widths and default widths are read. Inside it, row and c track the
// position, v text collects into Value, and t text inside is (outside rPh) collects into Inline.
// At the end of each c, Emit turns what was gathered into a cell.
void XlsxLoadSheet(TWorkbook::TData &AData, TSheet &ASheet) {
  if (ASheet.Part.isEmpty())
    return; // a sheet without a part of its own (a chart sheet made elsewhere): no cells
  TZip Zip(AData);
  zip_int64_t Index = Zip.Locate(ASheet.Part);
  if (Index < 0)
    AData.Damaged();
  TPartReader Reader(AData, Zip.Handle(), zip_uint64_t(Index));
  TXmlScanner Xml(AData, Reader);
  const std::size_t SharedCount = AData.SharedCount;
  std::uint32_t Row = 0, Col = 0;
  bool InData = false, InCell = false, InValue = false, InInline = false, InT = false;
  int Phonetic = 0;
  std::string CellType, Value, Inline;
  TCell Cell;
  // Converts one cell by its t attribute. "s" with v "3" is shared string 3, "b" with "1" or
  // "true" is TRUE, "e" keeps its trimmed text, "d" becomes a date serial, and no type or any
  // other type is read as a number. Each early return drops a cell with nothing to show, before it
  // is counted or stored.
  auto Emit = [&]() {
    TCell C = Cell;
    bool Ok = true;
    if (CellType == "s") {
      double Number = 0;
      if (!ParseNumber(Value, Number) || Number < 0 || Number >= double(SharedCount) || Number != std::floor(Number))
        return; // a shared string that does not exist reads as an empty cell
      C.Kind = TCellKind::ckText;
      C.String = std::uint32_t(Number);
    } else if (CellType == "str") {
      C.Kind = TCellKind::ckText;
      C.String = AData.AddString(UnescapeOoxml(Value));
    } else if (CellType == "inlineStr") {
      C.Kind = TCellKind::ckText;
      C.String = AData.AddString(UnescapeOoxml(Inline));
    } else if (CellType == "b") {
      if (Value.empty())
        return;
      C.Kind = TCellKind::ckBoolean;
      C.Number = (Value == "1" || Value == "true") ? 1 : 0;
    } else if (CellType == "e") {
      C.Kind = TCellKind::ckError;
      C.String = AData.AddString(QString::fromUtf8(Value.data(), qsizetype(Value.size())).trimmed());
    } else if (CellType == "d") {
      C.Number = IsoDateToSerial(Value, Ok);
      if (!Ok)
        return;
      C.Kind = TCellKind::ckNumber;
    } else {
      if (!ParseNumber(Value, C.Number))
        return; // no cached value (or none that is a number): shown empty
      C.Kind = TCellKind::ckNumber;
    }
    AData.CountCell();
    ASheet.Cells.Add(C);
  };
  for (;;) {
    TXmlScanner::TEvent E = Xml.Next();
    if (E == TXmlScanner::TEvent::Done)
      break;
    const std::string_view Name = Xml.Name(); // compares length first, unlike std::string with a literal
    if (E == TXmlScanner::TEvent::Start) {
      if (Name == "sheetData") {
        InData = !Xml.SelfClosing();
      } else if (!InData) {
        // Column widths come before the cells.
        auto Number = [&](const char *AName, double &AValue) {
          const std::string_view *Text = Xml.Attribute(AName);
          return Text && std::from_chars(Text->data(), Text->data() + Text->size(), AValue).ec == std::errc();
        };
        double Min = 0, Max = 0, Width = 0;
        // A col entry needs all three numbers. For sheetFormatPr, baseColWidth is read only when
        // defaultColWidth is missing, unparsable or not taken by SetDefaultWidth, because of the
        // short-circuit.
        if (Name == "col" && Number("min", Min) && Number("max", Max) && Number("width", Width))
          ASheet.AddWidth(Min, Max, Width);
        else if (Name == "sheetFormatPr" && !(Number("defaultColWidth", Width) && ASheet.SetDefaultWidth(Width)) &&
                 Number("baseColWidth", Width))
          ASheet.SetDefaultDigits(Width);
        continue;
      } else if (Name == "row") {
        // A usable r sets the row. Otherwise the row follows the one before it, and the column
        // restarts so cells without r count from column 1.
        std::uint32_t R = 0;
        const std::string_view *RowAttr = Xml.Attribute("r");
        if (RowAttr && std::from_chars(RowAttr->data(), RowAttr->data() + RowAttr->size(), R).ec == std::errc() &&
            R >= 1 && R <= 1048576)
          Row = R;
        else
          ++Row;
        Col = 0;
      } else if (Name == "c") {
        const std::string_view *Ref = Xml.Attribute("r");
        std::uint32_t R = 0, C = 0;
        // A cell without a usable r follows the one before it, so an unnamed cell after B3 is C3.
        // A position outside the sheet's range is damage, such as an unnamed cell before any row
        // or one past column 16384.
        if (Ref && ParseCellRef(*Ref, R, C)) {
          Row = R;
          Col = C;
        } else {
          ++Col;
        }
        if (Row == 0 || Row > 1048576 || Col == 0 || Col > 16384)
          AData.Damaged();
        const std::string_view *Type = Xml.Attribute("t");
        CellType = Type ? std::string(*Type) : std::string();
        const std::string_view *Style = Xml.Attribute("s");
        std::uint32_t Xf = 0;
        // An unparsable s leaves style index 0.
        if (Style)
          std::from_chars(Style->data(), Style->data() + Style->size(), Xf);
        Cell = TCell();
        Cell.Row = Row;
        Cell.Col = std::uint16_t(Col);
        Cell.Xf = Xf;
        Value.clear();
        Inline.clear();
        // A self-closing c such as <c r="A1" s="3"/> gets no End event, so Emit never runs and
        // nothing is stored for it.
        InCell = !Xml.SelfClosing();
      } else if (InCell && Name == "v" && !Xml.SelfClosing()) {
        InValue = true;
      } else if (InCell && Name == "is" && !Xml.SelfClosing()) {
        InInline = true;
      } else if (InInline && Name == "rPh" && !Xml.SelfClosing()) {
        ++Phonetic;
      } else if (InInline && Name == "t" && !Xml.SelfClosing()) {
        InT = true;
      }
    } else if (E == TXmlScanner::TEvent::End) {
      if (Name == "sheetData") {
        InData = false;
      } else if (Name == "c" && InCell) {
        Emit();
        // Resets every flag so that a cell with unbalanced v, is or rPh tags cannot leak into the
        // next one.
        InCell = InValue = InInline = InT = false;
        Phonetic = 0;
      } else if (Name == "v") {
        InValue = false;
      } else if (Name == "is") {
        InInline = false;
      } else if (Name == "rPh" && Phonetic > 0) {
        --Phonetic;
      } else if (Name == "t") {
        InT = false;
      }
    } else if (E == TXmlScanner::TEvent::Text) {
      if (InValue)
        Value += Xml.Text();
      else if (InInline && InT && Phonetic == 0)
        Inline += Xml.Text();
      // Value and Inline are cleared at each c, so the 4 MiB cap applies to one cell's texts
      // together.
      if (Value.size() + Inline.size() > std::size_t(4 * 1024 * 1024))
        AData.TooLarge();
    }
  }
}

// ---- TWorkbook ------------------------------------------------------------------------------------

TWorkbook::TWorkbook() : FData(std::make_unique<TData>()) {}

TWorkbook::~TWorkbook() = default;

namespace {
// The zip local-header signature, or the end-of-central-directory signature that an empty archive
// starts with.
bool IsArchive(const QByteArray &AStart) { return AStart.startsWith("PK\x03\x04") || AStart.startsWith("PK\x05\x06"); }
} // namespace

void TWorkbook::Open(const QString &AFileName) {
  // Close runs first, so a failed open leaves an empty workbook rather than the previous one.
  Close();
  QString Name = QFileInfo(AFileName).fileName();
  QFile File(AFileName);
  QString Error;
  if (!OpenRegularFile(File, Error))
    throw EVornalkError(QStringLiteral("The file \"%1\" cannot be opened: %2").arg(AFileName, Error));
  if (File.size() > MaxFileSize)
    throw EVornalkError(QStringLiteral("The workbook \"%1\" is too large to be read.").arg(Name));
  // The archive is opened by the absolute path, and later sheet loads read their parts through
  // that handle. Other kinds are read whole and handed to OpenData.
  if (IsArchive(File.peek(4))) {
    // An archive is read from the file as its parts are needed, not copied into memory whole.
    auto Data = std::make_unique<TData>();
    Data->Name = Name;
    Data->FileName = QFileInfo(AFileName).absoluteFilePath();
    XlsxOpen(*Data);
    Adopt(std::move(Data));
    return;
  }
  QByteArray Bytes = File.readAll();
  if (File.error() != QFileDevice::NoError)
    throw EVornalkError(QStringLiteral("The file \"%1\" cannot be read: %2").arg(AFileName, File.errorString()));
  OpenData(Bytes, Name);
}

void TWorkbook::OpenData(const QByteArray &AData, const QString &AName) {
  Close();
  auto Data = std::make_unique<TData>();
  Data->Name = AName;
  // TooLarge throws here, before any reader runs.
  if (AData.size() > MaxFileSize)
    Data->TooLarge();
  static const char Ole[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  // The archive bytes are kept in TData because sheet parts are unpacked from them later.
  if (IsArchive(AData)) {
    Data->Bytes = AData;
    XlsxOpen(*Data);
  } else if (AData.startsWith(QByteArray(Ole, 8))) {
    Data->Kind = TData::TKind::wkXls;
    XlsOpen(*Data, AData);
  } else if (IsOldBiff(AData)) {
    XlsOldFormat(*Data);
  } else if (AData.size() < 8 && (QByteArray("PK\x03\x04").startsWith(AData) || QByteArray(Ole, 8).startsWith(AData)) &&
             !AData.isEmpty()) {
    Data->Damaged();
  } else {
    throw EVornalkError(QStringLiteral("The file \"%1\" is not a workbook.").arg(AName));
  }
  Adopt(std::move(Data));
}

void TWorkbook::Adopt(std::unique_ptr<TData> AData) {
  // The active sheet is loaded before the swap, so an exception leaves the empty workbook from
  // Close in place and never a half-opened one.
  if (!AData->Sheets.empty())
    AData->LoadSheet(AData->Sheets[std::size_t(AData->Active)]);
  AData->CloseArchiveWhenLoaded(); // a workbook without sheets too
  FData = std::move(AData);
}

void TWorkbook::Close() {
  // An empty TData rather than null, so every accessor can use FData without a check.
  FData = std::make_unique<TData>();
}

int TWorkbook::SheetCount() const {
  return int(FData->Sheets.size());
}

QString TWorkbook::SheetName(int ASheet) const {
  // Sheets are numbered from 1 here, while the index into Sheets starts at 0.
  if (ASheet < 1 || ASheet > SheetCount())
    throw EVornalkError(QStringLiteral("The workbook has no sheet number %1.").arg(ASheet));
  return FData->Sheets[std::size_t(ASheet - 1)].Name;
}

int TWorkbook::SheetIndex(const QString &AName) const {
  // Names match case-insensitively. The first match gives its 1-based number, and -1 means none.
  for (int i = 0; i < SheetCount(); ++i)
    if (FData->Sheets[std::size_t(i)].Name.compare(AName, Qt::CaseInsensitive) == 0)
      return i + 1;
  return -1;
}

bool TWorkbook::SheetHidden(int ASheet) const {
  if (ASheet < 1 || ASheet > SheetCount())
    throw EVornalkError(QStringLiteral("The workbook has no sheet number %1.").arg(ASheet));
  return FData->Sheets[std::size_t(ASheet - 1)].Hidden;
}

// Widths are searched from the last added backwards, so a later col range overrides an earlier one
// that overlaps it. Columns outside every range take the default width. Only the active sheet is
// consulted.
double TWorkbook::ColumnWidth(int ACol) const {
  if (FData->Sheets.empty())
    return 0;
  const TSheet &Sheet = FData->Sheets[std::size_t(FData->Active)];
  for (auto It = Sheet.Widths.rbegin(); It != Sheet.Widths.rend(); ++It)
    if (ACol >= It->First && ACol <= It->Last)
      return It->Width;
  return Sheet.DefaultWidth;
}

int TWorkbook::ActiveSheet() const {
  return SheetCount() == 0 ? 0 : FData->Active + 1;
}

void TWorkbook::SetActiveSheet(int ASheet) {
  if (ASheet < 1 || ASheet > SheetCount())
    throw EVornalkError(QStringLiteral("The workbook has no sheet number %1.").arg(ASheet));
  // Loads before changing Active, so a failed load leaves the previous sheet active.
  FData->LoadSheet(FData->Sheets[std::size_t(ASheet - 1)]);
  FData->Active = ASheet - 1;
}

bool TWorkbook::SetActiveSheetByName(const QString &AName) {
  int Index = SheetIndex(AName);
  if (Index < 0)
    return false;
  SetActiveSheet(Index);
  return true;
}

void TWorkbook::CellReference(const QString &AReference, int &ARow, int &ACol) {
  auto Fail = [&]() { throw EVornalkError(QStringLiteral("\"%1\" is not a cell reference.").arg(AReference)); };
  // Reads an optional "$" before the letters and before the digits, so "$B$7" gives row 7, column
  // 2. At most 3 ASCII letters up to column 16384 ("XFD"), 1 to 7 digits up to row 1048576, and
  // nothing after the digits.
  qsizetype i = 0;
  const QString &R = AReference;
  if (i < R.size() && R[i] == QLatin1Char('$'))
    ++i;
  int Col = 0, Letters = 0;
  while (i < R.size() && R[i].unicode() < 128 && std::isalpha(R[i].unicode())) {
    Col = Col * 26 + (std::toupper(R[i].unicode()) - 'A' + 1);
    if (++Letters > 3 || Col > 16384)
      Fail();
    ++i;
  }
  if (Letters == 0)
    Fail();
  if (i < R.size() && R[i] == QLatin1Char('$'))
    ++i;
  int Row = 0, Digits = 0;
  while (i < R.size() && R[i].unicode() >= '0' && R[i].unicode() <= '9') {
    Row = Row * 10 + (R[i].unicode() - '0');
    if (++Digits > 7 || Row > 1048576)
      Fail();
    ++i;
  }
  if (Digits == 0 || Row == 0 || i != R.size())
    Fail();
  ARow = Row;
  ACol = Col;
}

QString TWorkbook::ColumnLetters(int ACol) {
  // Bijective base 26: 28 gives (27 % 26) = 1, "B", then ACol = 27 / 26 = 1 gives "A", so "AB".
  // Zero or a negative column gives an empty string.
  QString Letters;
  while (ACol > 0) {
    int Rest = (ACol - 1) % 26;
    Letters.prepend(QChar(char16_t('A' + Rest)));
    ACol = (ACol - 1) / 26;
  }
  return Letters;
}

QString TWorkbook::CellAddress(int ARow, int ACol) {
  return ColumnLetters(ACol) + QString::number(ARow);
}

namespace {
bool FindCell(const TWorkbook::TData &AData, int ARow, int ACol, TCell &ACell) {
  // Positions below 1 never match, which keeps the unsigned casts below from wrapping.
  if (AData.Sheets.empty() || ARow < 1 || ACol < 1)
    return false;
  return AData.Sheets[std::size_t(AData.Active)].Cells.Find(std::uint32_t(ARow), std::uint32_t(ACol), ACell);
}
} // namespace

QString TWorkbook::CellText(int ARow, int ACol) const {
  TCell Found;
  if (!FindCell(*FData, ARow, ACol, Found))
    return QString();
  const TCell *C = &Found;
  // Numbers go through the cell's format code and the workbook's date system, and text through the
  // format's text section. Booleans show TRUE or FALSE, and errors show their stored text
  // unformatted.
  switch (C->Kind) {
  case TCellKind::ckNumber:
    return FormatNumberText(C->Number, FData->FormatCode(C->Xf), FData->Date1904);
  case TCellKind::ckText:
    return FormatTextText(FData->Strings[C->String], FData->FormatCode(C->Xf));
  case TCellKind::ckBoolean:
    return C->Number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  case TCellKind::ckError:
    return FData->Strings[C->String];
  case TCellKind::ckEmpty:
    break;
  }
  return QString();
}

QString TWorkbook::CellValue(int ARow, int ACol) const {
  TCell C;
  if (!FindCell(*FData, ARow, ACol, C))
    return QString();
  // Numbers give their 15-digit plain text without formatting, and text is returned as stored.
  // Booleans and errors read as CellText shows them.
  if (C.Kind == TCellKind::ckNumber)
    return PlainNumberText(C.Number);
  if (C.Kind == TCellKind::ckText)
    return FData->Strings[C.String];
  return CellText(ARow, ACol);
}

TCellKind TWorkbook::CellKind(int ARow, int ACol) const {
  TCell C;
  return FindCell(*FData, ARow, ACol, C) ? C.Kind : TCellKind::ckEmpty;
}

bool TWorkbook::CellShowsDateTime(int ARow, int ACol) const {
  TCell C;
  return FindCell(*FData, ARow, ACol, C) && C.Kind == TCellKind::ckNumber &&
         FormatShowsDateTime(C.Number, FData->FormatCode(C.Xf));
}

TCellAlignment TWorkbook::CellAlignment(int ARow, int ACol) const {
  TCell C;
  // A cell not stored, or whose style index is past the styles read, gets the default alignment.
  if (!FindCell(*FData, ARow, ACol, C) || C.Xf >= FData->Styles.size())
    return TCellAlignment();
  return FData->Styles[C.Xf].Alignment;
}

int TWorkbook::RowCount() const {
  // The largest row holding a stored cell, counted from 1; cells without a value were never stored
  // and do not count.
  return FData->Sheets.empty() ? 0 : FData->Sheets[std::size_t(FData->Active)].Cells.MaxRow();
}

int TWorkbook::ColCount() const {
  return FData->Sheets.empty() ? 0 : FData->Sheets[std::size_t(FData->Active)].Cells.MaxCol();
}

void TWorkbook::ForEachCell(const std::function<void(int ARow, int ACol)> &AVisit) const {
  // Visits the active sheet's stored cells in row, then column, order with 1-based positions.
  if (FData->Sheets.empty())
    return;
  FData->Sheets[std::size_t(FData->Active)].Cells.ForEach([&](const TCell &C) { AVisit(int(C.Row), int(C.Col)); });
}
