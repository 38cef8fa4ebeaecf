/*
 * Produces the text of a minimal workbook's parts, packs parts into an in-memory zip with libzip,
 * and edits a part by text replacement. A test calls SmallWorkbookParts, adjusts the parts with
 * Replace, then calls ZipOf to get the bytes; any libzip failure, or text that is not found, stops
 * the program through qFatal.
 */
#include "support/WorkbookParts.h"

#include <QtGlobal>

#include <zip.h>

TParts SmallWorkbookParts(int ASheets) {
  const std::string Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string Rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  TParts Parts;
  Parts["_rels/.rels"] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"" +
                         Rel +
                         "officeDocument\" Target=\"xl/workbook.xml\"/>"
                         "</Relationships>";
  std::string Sheets, Rels;
  // Sheet i gets the name Si, sheetId i and relationship rIdi, which points to
  // worksheets/sheeti.xml; ASheets 2 gives S1 and S2 with sheet1.xml and sheet2.xml.
  for (int i = 1; i <= ASheets; ++i) {
    std::string N = std::to_string(i);
    Sheets += "<sheet name=\"S" + N + "\" sheetId=\"" + N + "\" r:id=\"rId" + N + "\"/>";
    Rels +=
        "<Relationship Id=\"rId" + N + "\" Type=\"" + Rel + "worksheet\" Target=\"worksheets/sheet" + N + ".xml\"/>";
    Parts["xl/worksheets/sheet" + N + ".xml"] =
        "<worksheet " + Ns + "><sheetData><row r=\"1\"><c r=\"A1\"><v>" + N + "</v></c></row></sheetData></worksheet>";
  }
  Parts["xl/workbook.xml"] = "<workbook " + Ns + "><sheets>" + Sheets + "</sheets></workbook>";
  Parts["xl/_rels/workbook.xml.rels"] =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + Rels +
      "</Relationships>";
  return Parts;
}

QByteArray ZipOf(const TParts &AParts) {
  zip_error_t Error;
  zip_error_init(&Error);
  zip_source_t *Buffer = zip_source_buffer_create(nullptr, 0, 0, &Error);
  zip_t *Zip = zip_open_from_source(Buffer, ZIP_TRUNCATE, &Error);
  if (!Zip)
    qFatal("zip_open_from_source");
  // Keeps the buffer source alive past zip_close, which would otherwise free it along with the
  // archive, so the written archive can be read back from it.
  zip_source_keep(Buffer);
  for (const auto &[Name, Text] : AParts) {
    // With freep 0 the text is not copied, so AParts must stay unchanged until zip_close has
    // written the archive.
    zip_source_t *Part = zip_source_buffer(Zip, Text.data(), Text.size(), 0);
    if (!Part || zip_file_add(Zip, Name.c_str(), Part, 0) < 0)
      qFatal("zip_file_add");
  }
  if (zip_close(Zip) != 0)
    qFatal("zip_close");
  zip_stat_t Stat;
  zip_source_stat(Buffer, &Stat);
  QByteArray Bytes(qsizetype(Stat.size), Qt::Uninitialized);
  zip_source_open(Buffer);
  zip_source_read(Buffer, Bytes.data(), Stat.size);
  zip_source_close(Buffer);
  zip_source_free(Buffer);
  zip_error_fini(&Error);
  return Bytes;
}

void Replace(TParts &AParts, const std::string &APart, const std::string &AFrom, const std::string &ATo) {
  // operator[] creates an empty part when APart is missing, and the qFatal below then fires.
  std::string &Text = AParts[APart];
  std::size_t At = Text.find(AFrom);
  if (At == std::string::npos)
    qFatal("no %s in %s", AFrom.c_str(), APart.c_str());
  Text.replace(At, AFrom.size(), ATo);
}
