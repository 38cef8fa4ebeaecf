#pragma once
// Small XLSX packages written part by part at test time, so a test can hold the exact shape of
// package it is about (a style the spreadsheet programs at hand never write, a crafted entry).

#include <QByteArray>

#include <map>
#include <string>

// Part name in the archive to its text.
using TParts = std::map<std::string, std::string>;

// A workbook of ASheets sheets named S1, S2, ..., each holding its number in A1.
TParts SmallWorkbookParts(int ASheets = 1);
// The parts as a zip archive, each entry compressed.
QByteArray ZipOf(const TParts &AParts);
// Replaces the first AFrom in a part with ATo; stops the test program when there is none.
void Replace(TParts &AParts, const std::string &APart, const std::string &AFrom, const std::string &ATo);
