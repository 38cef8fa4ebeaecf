// The XLS reader: the compound-file container through libgsf, the BIFF8 records of the workbook
// stream by our own code. Every read is checked against the record's length.

#include "workbook/CWorkbookData.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstring>

#include <QCryptographicHash>
#include <mutex>

namespace {

enum : std::uint16_t {
  recFormula = 0x0006,
  recEof = 0x000A,
  recDateMode = 0x0022,
  recFilePass = 0x002F,
  recContinue = 0x003C,
  recWindow1 = 0x003D,
  recBoundSheet = 0x0085,
  recDefColWidth = 0x0055,
  recColInfo = 0x007D,
  recStandardWidth = 0x0099,
  recMulRk = 0x00BD,
  recSst = 0x00FC,
  recLabelSst = 0x00FD,
  recRString = 0x00D6,
  recXf = 0x00E0,
  recNumber = 0x0203,
  recLabel = 0x0204,
  recBoolErr = 0x0205,
  recString = 0x0207,
  recRk = 0x027E,
  recFormat = 0x041E,
  recBof = 0x0809,
};

std::uint16_t U16(const std::uint8_t *P) {
  return std::uint16_t(P[0] | (P[1] << 8));
}
std::uint32_t U32(const std::uint8_t *P) {
  return std::uint32_t(P[0]) | (std::uint32_t(P[1]) << 8) | (std::uint32_t(P[2]) << 16) | (std::uint32_t(P[3]) << 24);
}
double F64(const std::uint8_t *P) {
  std::uint64_t Bits = std::uint64_t(U32(P)) | (std::uint64_t(U32(P + 4)) << 32);
  double Value;
  std::memcpy(&Value, &Bits, sizeof Value);
  return Value;
}

struct TRecord {
  std::uint16_t Type = 0;
  const std::uint8_t *Data = nullptr;
  std::uint16_t Size = 0;
  std::uint32_t Offset = 0; // of the record header
};

// Walks the records of the workbook stream.
class TRecords {
public:
  TRecords(const TWorkbook::TData &AData, std::uint32_t AOffset) : FData(AData), FPos(AOffset) {
    FBase = reinterpret_cast<const std::uint8_t *>(AData.Bytes.constData());
    FSize = std::uint32_t(AData.Bytes.size());
  }
  // The next record; false at the end of the stream. A record that runs past the end is damage.
  bool Next(TRecord &ARecord) {
    if (FPos + 4 > FSize)
      return false;
    ARecord.Offset = FPos;
    ARecord.Type = U16(FBase + FPos);
    ARecord.Size = U16(FBase + FPos + 2);
    if (FPos + 4 + std::uint32_t(ARecord.Size) > FSize)
      FData.Damaged();
    ARecord.Data = FBase + FPos + 4;
    FPos += 4 + ARecord.Size;
    return true;
  }
  // The next record without moving past it.
  bool Peek(TRecord &ARecord) {
    std::uint32_t Saved = FPos;
    bool Ok = Next(ARecord);
    FPos = Saved;
    return Ok;
  }

private:
  const TWorkbook::TData &FData;
  const std::uint8_t *FBase = nullptr;
  std::uint32_t FSize = 0;
  std::uint32_t FPos = 0;
};

// Reads across a record and the CONTINUE records after it, as long strings are stored. When the
// characters of a string are split, the next piece starts with a byte that says again whether
// the characters are one or two bytes wide.
class TPieces {
public:
  explicit TPieces(const TWorkbook::TData &AData) : FData(AData) {}
  void Add(const TRecord &ARecord) { FPieces.push_back(ARecord); }

  bool AtEnd() {
    while (FPiece < FPieces.size() && FPos >= FPieces[FPiece].Size) {
      ++FPiece;
      FPos = 0;
    }
    return FPiece >= FPieces.size();
  }
  std::uint8_t Byte() {
    if (AtEnd())
      FData.Damaged();
    return FPieces[FPiece].Data[FPos++];
  }
  std::uint16_t Word() {
    std::uint16_t Low = Byte();
    return std::uint16_t(Low | (Byte() << 8));
  }
  std::uint32_t DWord() {
    std::uint32_t Low = Word();
    return Low | (std::uint32_t(Word()) << 16);
  }
  void Skip(std::uint32_t ACount) {
    while (ACount > 0) {
      if (AtEnd())
        FData.Damaged();
      std::uint32_t Here = std::min<std::uint32_t>(ACount, FPieces[FPiece].Size - FPos);
      FPos += Here;
      ACount -= Here;
    }
  }
  // An XLUnicodeRichExtendedString (or, with ARich false, a plain XLUnicodeString).
  QString String(bool AWithCountWord = true) {
    std::uint32_t Count = AWithCountWord ? Word() : Byte();
    std::uint8_t Flags = Byte();
    bool Wide = Flags & 0x01;
    std::uint16_t Runs = (Flags & 0x08) ? Word() : 0;
    std::uint32_t Extra = (Flags & 0x04) ? DWord() : 0;
    QString Text;
    Text.reserve(qsizetype(Count));
    while (Count > 0) {
      if (FPiece < FPieces.size() && FPos >= FPieces[FPiece].Size) {
        // The characters go on in the next piece, which restates their width.
        ++FPiece;
        FPos = 0;
        if (FPiece >= FPieces.size())
          FData.Damaged();
        Wide = Byte() & 0x01;
        continue;
      }
      if (FPiece >= FPieces.size())
        FData.Damaged();
      if (Wide) {
        if (FPos + 2 > FPieces[FPiece].Size)
          FData.Damaged();
        Text += QChar(char16_t(U16(FPieces[FPiece].Data + FPos)));
        FPos += 2;
      } else {
        Text += QChar(char16_t(FPieces[FPiece].Data[FPos]));
        FPos += 1;
      }
      --Count;
    }
    Skip(std::uint32_t(Runs) * 4);
    Skip(Extra);
    return Text;
  }

private:
  const TWorkbook::TData &FData;
  std::vector<TRecord> FPieces;
  std::size_t FPiece = 0;
  std::uint32_t FPos = 0;
};

// A string stored in one record at a given position, checked against the record's end.
QString RecordString(const TWorkbook::TData &AData, const TRecord &ARecord, std::uint32_t AAt, bool ACountWord) {
  if (AAt > ARecord.Size)
    AData.Damaged();
  TRecord Rest = ARecord;
  Rest.Data += AAt;
  Rest.Size = std::uint16_t(ARecord.Size - AAt);
  TPieces Pieces(AData);
  Pieces.Add(Rest);
  return Pieces.String(ACountWord);
}

double RkValue(std::uint32_t ARk) {
  double Value;
  if (ARk & 0x02) {
    Value = double(std::int32_t(ARk) >> 2);
  } else {
    std::uint64_t Bits = std::uint64_t(ARk & 0xFFFFFFFCu) << 32;
    std::memcpy(&Value, &Bits, sizeof Value);
  }
  if (ARk & 0x01)
    Value /= 100;
  return Value;
}

void Need(const TWorkbook::TData &AData, const TRecord &ARecord, std::uint32_t ASize) {
  if (ARecord.Size < ASize)
    AData.Damaged();
}

THorizontalAlignment HorizontalOf(int AAlc) {
  switch (AAlc) {
  case 1: return THorizontalAlignment::haLeft;
  case 2:
  case 6: return THorizontalAlignment::haCenter;
  case 3: return THorizontalAlignment::haRight;
  default: return THorizontalAlignment::haGeneral;
  }
}

TVerticalAlignment VerticalOf(int AAlcV) {
  switch (AAlcV) {
  case 0: return TVerticalAlignment::vaTop;
  case 1: return TVerticalAlignment::vaCenter;
  default: return TVerticalAlignment::vaBottom;
  }
}

QByteArray ReadStream(GsfInput *AStream, const TWorkbook::TData &AData) {
  gsf_off_t Size = gsf_input_size(AStream);
  if (Size < 0)
    AData.Damaged();
  // A BIFF stream addresses its sheets with 32-bit offsets.
  if (Size > TWorkbook::MaxFileSize || Size > gsf_off_t(0xFFFFFFF0))
    AData.TooLarge();
  QByteArray Bytes(qsizetype(Size), Qt::Uninitialized);
  if (Size > 0 && !gsf_input_read(AStream, std::size_t(Size), reinterpret_cast<guint8 *>(Bytes.data())))
    AData.Damaged();
  return Bytes;
}

// ---- Encryption ------------------------------------------------------------------------------------
// A workbook protected only against changes is still encrypted, with the spreadsheet programs'
// fixed default password; they open it without asking, and so does this reader. Any other
// password is refused. Both RC4 forms of BIFF8 are read: the older one keyed with MD5 and the
// CryptoAPI one keyed with SHA-1. The stream is encrypted in blocks of 1024 bytes, each with a
// key of its own, and the key stream runs by the position in the stream; record headers and a
// few records stay in the clear.

const char DefaultPassword[] = "VelvetSweatshop";

class TRc4 {
public:
  void Key(const QByteArray &AKey) {
    for (int i = 0; i < 256; ++i)
      FS[i] = std::uint8_t(i);
    std::uint8_t J = 0;
    for (int i = 0; i < 256; ++i) {
      J = std::uint8_t(J + FS[i] + std::uint8_t(AKey[i % AKey.size()]));
      std::swap(FS[i], FS[J]);
    }
    FI = FJ = 0;
  }
  std::uint8_t Next() {
    FI = std::uint8_t(FI + 1);
    FJ = std::uint8_t(FJ + FS[FI]);
    std::swap(FS[FI], FS[FJ]);
    return FS[std::uint8_t(FS[FI] + FS[FJ])];
  }
  void Apply(std::uint8_t *AData, std::size_t ASize) {
    for (std::size_t i = 0; i < ASize; ++i)
      AData[i] ^= Next();
  }

private:
  std::uint8_t FS[256];
  std::uint8_t FI = 0, FJ = 0;
};

QByteArray Utf16Le(const QString &AText) {
  QByteArray Out;
  for (QChar C : AText) {
    Out += char(C.unicode() & 0xFF);
    Out += char(C.unicode() >> 8);
  }
  return Out;
}

QByteArray Le32(std::uint32_t AValue) {
  QByteArray Out(4, Qt::Uninitialized);
  for (int i = 0; i < 4; ++i)
    Out[i] = char((AValue >> (8 * i)) & 0xFF);
  return Out;
}

// What a FILEPASS record says, and the key of each block for a password.
class TStreamKey {
public:
  // False when the record is no RC4 encryption this reader knows.
  bool Read(const TRecord &ARecord) {
    const std::uint8_t *P = ARecord.Data;
    std::uint32_t Size = ARecord.Size;
    if (Size < 6 || U16(P) != 1)
      return false; // XOR obfuscation, or unknown
    std::uint16_t Major = U16(P + 2), Minor = U16(P + 4);
    if (Major == 1 && Minor == 1) {
      if (Size < 6 + 48)
        return false;
      FCryptoApi = false;
      FSalt = QByteArray(reinterpret_cast<const char *>(P + 6), 16);
      FVerifier = QByteArray(reinterpret_cast<const char *>(P + 22), 16);
      FVerifierHash = QByteArray(reinterpret_cast<const char *>(P + 38), 16);
      return true;
    }
    if ((Major == 2 || Major == 3 || Major == 4) && Minor == 2) {
      // Version, flags, header size, header (algorithm, key size, provider name), verifier.
      if (Size < 14)
        return false;
      std::uint32_t HeaderSize = U32(P + 10);
      if (HeaderSize < 32 || HeaderSize > Size - 14)
        return false;
      const std::uint8_t *Header = P + 14;
      std::uint32_t KeyBits = U32(Header + 16);
      if (KeyBits == 0)
        KeyBits = 40;
      if (KeyBits < 40 || KeyBits > 128 || KeyBits % 8 != 0)
        return false;
      FKeyBytes = int(KeyBits / 8);
      const std::uint8_t *V = Header + HeaderSize;
      std::uint32_t Rest = Size - 14 - HeaderSize;
      if (Rest < 4 + 16 + 16 + 4 + 20 || U32(V) != 16 || U32(V + 36) != 20)
        return false;
      FCryptoApi = true;
      FSalt = QByteArray(reinterpret_cast<const char *>(V + 4), 16);
      FVerifier = QByteArray(reinterpret_cast<const char *>(V + 20), 16);
      FVerifierHash = QByteArray(reinterpret_cast<const char *>(V + 40), 20);
      return true;
    }
    return false;
  }

  // True when the password is the one the file was encrypted with.
  bool Check(const QString &APassword) {
    QByteArray Password = Utf16Le(APassword);
    if (FCryptoApi) {
      FBase = QCryptographicHash::hash(FSalt + Password, QCryptographicHash::Sha1);
    } else {
      QByteArray H0 = QCryptographicHash::hash(Password, QCryptographicHash::Md5).left(5);
      QByteArray Buffer;
      for (int i = 0; i < 16; ++i)
        Buffer += H0 + FSalt;
      FBase = QCryptographicHash::hash(Buffer, QCryptographicHash::Md5).left(5);
    }
    TRc4 Rc4;
    Rc4.Key(BlockKey(0));
    QByteArray Verifier = FVerifier, Hash = FVerifierHash;
    Rc4.Apply(reinterpret_cast<std::uint8_t *>(Verifier.data()), std::size_t(Verifier.size()));
    Rc4.Apply(reinterpret_cast<std::uint8_t *>(Hash.data()), std::size_t(Hash.size()));
    return QCryptographicHash::hash(Verifier, FCryptoApi ? QCryptographicHash::Sha1 : QCryptographicHash::Md5) == Hash;
  }

  QByteArray BlockKey(std::uint32_t ABlock) const {
    if (!FCryptoApi)
      return QCryptographicHash::hash(FBase + Le32(ABlock), QCryptographicHash::Md5);
    QByteArray Key = QCryptographicHash::hash(FBase + Le32(ABlock), QCryptographicHash::Sha1).left(FKeyBytes);
    if (FKeyBytes == 5)
      Key.append(QByteArray(11, '\0')); // a 40-bit key is used as 128 bits, zero-filled
    return Key;
  }

private:
  bool FCryptoApi = false;
  int FKeyBytes = 16;
  QByteArray FSalt, FVerifier, FVerifierHash, FBase;
};

// Decrypts the stream in place when the globals hold a FILEPASS record; raises when the
// encryption is not the default password's.
void Decrypt(TWorkbook::TData &AData) {
  std::uint8_t *Base = reinterpret_cast<std::uint8_t *>(AData.Bytes.data()); // before the walk: data() may copy
  TRecords Records(AData, 0);
  TRecord R;
  bool Found = false;
  while (Records.Next(R) && R.Type != recEof)
    if (R.Type == recFilePass) {
      Found = true;
      break;
    }
  if (!Found)
    return;
  TStreamKey Key;
  if (!Key.Read(R) || !Key.Check(QString::fromLatin1(DefaultPassword)))
    throw EVornalkError(QStringLiteral("The workbook \"%1\" is protected by a password.").arg(AData.Name));
  TRc4 Rc4;
  std::uint32_t Block = 0xFFFFFFFF, Position = 0; // key stream position within the block
  auto Apply = [&](std::uint32_t AFrom, std::uint32_t ATo) {
    for (std::uint32_t At = AFrom; At < ATo; ++At) {
      std::uint32_t B = At / 1024, Within = At % 1024;
      if (B != Block || Within < Position) {
        Rc4.Key(Key.BlockKey(B));
        Block = B;
        Position = 0;
      }
      while (Position < Within) {
        Rc4.Next();
        ++Position;
      }
      Base[At] ^= Rc4.Next();
      ++Position;
    }
  };
  // Every record to the end of the stream; what follows the last whole record (padding) is left.
  const std::uint32_t Total = std::uint32_t(AData.Bytes.size());
  for (std::uint32_t At = R.Offset + 4 + R.Size; At + 4 <= Total;) {
    R.Type = U16(Base + At);
    R.Size = U16(Base + At + 2);
    std::uint32_t Data = At + 4, End = Data + R.Size;
    if (End > Total)
      break;
    At = End;
    switch (R.Type) {
    case recBof:
    case recFilePass:
    case 0x0194: // USREXCL
    case 0x0195: // FILELOCK
    case 0x00E1: // INTERFACEHDR
    case 0x0196: // RRDINFO
    case 0x0138: // RRDHEAD
      break;
    case recBoundSheet:
      Apply(std::min(Data + 4, End), End); // the sheet's stream position stays in the clear
      break;
    default:
      Apply(Data, End);
      break;
    }
  }
}

[[noreturn]] void OldFormat(const TWorkbook::TData &AData) {
  throw EVornalkError(
      QStringLiteral("The workbook \"%1\" is in an old format that cannot be read. Save it as XLS or XLSX.").arg(AData.Name));
}

} // namespace

// A bare BIFF2, BIFF3 or BIFF4 file (no container): it starts with that version's BOF record.
bool IsOldBiff(const QByteArray &AFile) {
  if (AFile.size() < 8)
    return false;
  const auto *P = reinterpret_cast<const std::uint8_t *>(AFile.constData());
  std::uint16_t Type = U16(P), Size = U16(P + 2);
  return (Type == 0x0009 || Type == 0x0209 || Type == 0x0409) && Size >= 4 && Size <= 16;
}

void XlsOldFormat(TWorkbook::TData &AData) {
  OldFormat(AData);
}

void XlsOpen(TWorkbook::TData &AData, const QByteArray &AFile) {
  static std::once_flag Init;
  std::call_once(Init, [] { gsf_init(); });

  GsfInput *Input = gsf_input_memory_new(reinterpret_cast<const guint8 *>(AFile.constData()), gsf_off_t(AFile.size()), FALSE);
  if (!Input)
    AData.Damaged();
  GError *Error = nullptr;
  GsfInfile *Container = gsf_infile_msole_new(Input, &Error);
  g_object_unref(Input);
  if (Error)
    g_error_free(Error);
  if (!Container)
    AData.Damaged();
  // The workbook stream is "Workbook"; some writers name it in capitals, and BIFF8 also turns up
  // under BIFF5's name "Book": the version in its first record tells which it is.
  GsfInput *Stream = nullptr;
  bool IsEncrypted = false;
  for (QLatin1String Wanted : {QLatin1String("Workbook"), QLatin1String("Book")}) {
    for (int i = 0; i < gsf_infile_num_children(Container) && !Stream; ++i) {
      const char *Name = gsf_infile_name_by_index(Container, i);
      QString N = QString::fromUtf8(Name ? Name : "");
      if (N.compare(Wanted, Qt::CaseInsensitive) == 0)
        Stream = gsf_infile_child_by_index(Container, i);
      else if (N == QLatin1String("EncryptedPackage"))
        IsEncrypted = true;
    }
  }
  if (!Stream) {
    g_object_unref(Container);
    if (IsEncrypted)
      throw EVornalkError(QStringLiteral("The workbook \"%1\" is protected by a password.").arg(AData.Name));
    throw EVornalkError(QStringLiteral("The file \"%1\" is not a workbook.").arg(AData.Name));
  }
  QByteArray Bytes;
  try {
    Bytes = ReadStream(Stream, AData);
  } catch (...) {
    g_object_unref(Stream);
    g_object_unref(Container);
    throw;
  }
  g_object_unref(Stream);
  g_object_unref(Container);
  AData.Bytes = std::move(Bytes); // not shared: decryption works in place

  TRecord R;
  {
    TRecords First(AData, 0);
    if (!First.Next(R) || R.Type != recBof || R.Size < 4)
      AData.Damaged();
    if (U16(R.Data) != 0x0600)
      OldFormat(AData);
  }
  Decrypt(AData);
  TRecords Records(AData, 0);
  Records.Next(R); // the BOF
  bool SeenWindow = false;
  std::vector<bool> Visible; // which BOUNDSHEET entries became sheets, to map the active tab
  int ActiveTab = 0;
  for (;;) {
    if (!Records.Next(R))
      AData.Damaged(); // the globals end with EOF
    if (R.Type == recEof)
      break;
    switch (R.Type) {
    case recFilePass:
      break; // Decrypt has opened the stream, or raised
    case recDateMode:
      Need(AData, R, 2);
      AData.Date1904 = U16(R.Data) == 1;
      break;
    case recWindow1:
      if (!SeenWindow && R.Size >= 12) {
        ActiveTab = U16(R.Data + 10);
        SeenWindow = true;
      }
      break;
    case recFormat: {
      Need(AData, R, 2);
      int Id = U16(R.Data);
      AData.Formats.insert(Id, RecordString(AData, R, 2, true));
      break;
    }
    case recXf: {
      Need(AData, R, 8);
      TStyle Style;
      Style.FormatId = U16(R.Data + 2);
      std::uint8_t Align = R.Data[6];
      Style.Alignment.Horizontal = HorizontalOf(Align & 0x07);
      Style.Alignment.Wrap = (Align & 0x08) != 0;
      Style.Alignment.Vertical = VerticalOf((Align >> 4) & 0x07);
      AData.Styles.push_back(Style);
      break;
    }
    case recBoundSheet: {
      Need(AData, R, 8);
      TSheet Sheet;
      Sheet.Offset = U32(R.Data);
      std::uint8_t Kind = R.Data[5];
      Sheet.Hidden = (R.Data[4] & 0x03) != 0;
      Sheet.Name = RecordString(AData, R, 6, false);
      // Visual Basic modules are listed here too but are no sheets.
      Visible.push_back(Kind != 0x06);
      if (Kind != 0x06) {
        if (AData.Sheets.size() >= 65536)
          AData.TooLarge();
        AData.Sheets.push_back(std::move(Sheet));
      }
      break;
    }
    case recSst: {
      Need(AData, R, 8);
      std::uint32_t Unique = U32(R.Data + 4);
      TPieces Pieces(AData);
      TRecord Part = R;
      Part.Data += 8;
      Part.Size = std::uint16_t(R.Size - 8);
      Pieces.Add(Part);
      TRecord Next;
      while (Records.Peek(Next) && Next.Type == recContinue) {
        Records.Next(Next);
        Pieces.Add(Next);
      }
      // The count comes from the file: trust it only as far as the strings really go.
      for (std::uint32_t i = 0; i < Unique && !Pieces.AtEnd(); ++i)
        AData.AddString(Pieces.String());
      AData.SharedCount = AData.Strings.size();
      break;
    }
    default:
      break;
    }
  }
  // Each sheet has records of its own; sheets pointing at the same ones are damage (and would
  // multiply the work of reading them).
  {
    std::vector<std::uint32_t> Offsets;
    for (const TSheet &S : AData.Sheets)
      Offsets.push_back(S.Offset);
    std::sort(Offsets.begin(), Offsets.end());
    if (std::adjacent_find(Offsets.begin(), Offsets.end()) != Offsets.end())
      AData.Damaged();
  }
  int Index = 0;
  AData.Active = 0;
  for (int i = 0; i < int(Visible.size()); ++i) {
    if (i == ActiveTab && Visible[std::size_t(i)])
      AData.Active = Index;
    if (Visible[std::size_t(i)])
      ++Index;
  }
}

void XlsLoadSheet(TWorkbook::TData &AData, TSheet &ASheet) {
  TRecords Records(AData, ASheet.Offset);
  TRecord R;
  if (!Records.Next(R) || R.Type != recBof || R.Size < 4)
    AData.Damaged();
  std::uint16_t Kind = U16(R.Data + 2);
  if (Kind != 0x0010)
    return; // a chart or macro sheet: no cells
  int Nested = 0;
  bool StandardWidth = false;
  auto Add = [&](std::uint32_t ARow, std::uint32_t ACol, std::uint32_t AXf, TCellKind AKind, double ANumber,
                 std::uint32_t AString) {
    AData.CountCell();
    TCell C;
    C.Row = ARow + 1;
    C.Col = std::uint16_t(ACol + 1);
    C.Xf = AXf;
    C.Kind = AKind;
    C.Number = ANumber;
    C.String = AString;
    ASheet.Cells.Add(C);
  };
  for (;;) {
    if (!Records.Next(R))
      AData.Damaged(); // a sheet ends with EOF
    if (R.Type == recBof) {
      ++Nested; // an embedded chart: its records are skipped
      continue;
    }
    if (R.Type == recEof) {
      if (Nested == 0)
        break;
      --Nested;
      continue;
    }
    if (Nested > 0)
      continue;
    switch (R.Type) {
    case recColInfo:
      Need(AData, R, 10);
      ASheet.AddWidth(U16(R.Data) + 1u, U16(R.Data + 2) + 1u, U16(R.Data + 4) / 256.0);
      break;
    case recDefColWidth:
      // In characters without the margins; a standard width, when given, comes first.
      Need(AData, R, 2);
      if (!StandardWidth)
        ASheet.SetDefaultDigits(U16(R.Data));
      break;
    case recStandardWidth:
      Need(AData, R, 2);
      StandardWidth = true;
      ASheet.SetDefaultWidth(U16(R.Data) / 256.0);
      break;
    case recNumber:
      Need(AData, R, 14);
      Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckNumber, F64(R.Data + 6), 0);
      break;
    case recRk:
      Need(AData, R, 10);
      Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckNumber, RkValue(U32(R.Data + 6)), 0);
      break;
    case recMulRk: {
      Need(AData, R, 6);
      std::uint32_t Row = U16(R.Data), Col = U16(R.Data + 2);
      for (std::uint32_t At = 4; At + 6 <= std::uint32_t(R.Size) - 2; At += 6, ++Col)
        Add(Row, Col, U16(R.Data + At), TCellKind::ckNumber, RkValue(U32(R.Data + At + 2)), 0);
      break;
    }
    case recLabelSst: {
      Need(AData, R, 10);
      std::uint32_t Index = U32(R.Data + 6);
      if (Index < AData.SharedCount)
        Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckText, 0, Index);
      break;
    }
    case recLabel:
    case recRString: {
      Need(AData, R, 9);
      QString Text = RecordString(AData, R, 6, true);
      Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckText, 0, AData.AddString(Text));
      break;
    }
    case recBoolErr: {
      Need(AData, R, 8);
      if (R.Data[7])
        Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckError, 0,
            AData.AddString(ErrorCodeText(R.Data[6])));
      else
        Add(U16(R.Data), U16(R.Data + 2), U16(R.Data + 4), TCellKind::ckBoolean, R.Data[6] ? 1 : 0, 0);
      break;
    }
    case recFormula: {
      Need(AData, R, 20);
      std::uint32_t Row = U16(R.Data), Col = U16(R.Data + 2), Xf = U16(R.Data + 4);
      const std::uint8_t *Result = R.Data + 6;
      if (U16(Result + 6) != 0xFFFF) {
        Add(Row, Col, Xf, TCellKind::ckNumber, F64(Result), 0);
        break;
      }
      switch (Result[0]) {
      case 0: {
        // A text result: its value is in the STRING record that follows (with its CONTINUEs).
        TRecord Next;
        while (Records.Peek(Next) && Next.Type != recString && Next.Type != recEof && Next.Type != recFormula &&
               Next.Type != recBof)
          Records.Next(Next); // shared formula or array records may come first
        if (!Records.Peek(Next) || Next.Type != recString)
          break;
        Records.Next(Next);
        TPieces Pieces(AData);
        Pieces.Add(Next);
        TRecord More;
        while (Records.Peek(More) && More.Type == recContinue) {
          Records.Next(More);
          Pieces.Add(More);
        }
        Add(Row, Col, Xf, TCellKind::ckText, 0, AData.AddString(Pieces.String()));
        break;
      }
      case 1:
        Add(Row, Col, Xf, TCellKind::ckBoolean, Result[2] ? 1 : 0, 0);
        break;
      case 2:
        Add(Row, Col, Xf, TCellKind::ckError, 0, AData.AddString(ErrorCodeText(Result[2])));
        break;
      case 3:
        Add(Row, Col, Xf, TCellKind::ckText, 0, AData.AddString(QString()));
        break;
      default:
        break;
      }
      break;
    }
    default:
      break;
    }
  }
}
