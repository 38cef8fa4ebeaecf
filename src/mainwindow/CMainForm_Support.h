#pragma once
// Small helpers of the main window's units: control hints, recursive enabling and the fixed
// alignment of the window's panels (top, bottom, left, right, client, as the window was designed),
// applied to hidden pages as well, so every panel has its size before it is first shown.

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

// The control hint of a key from the obscured store.
QString MainFormHint(const QString &AKey);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Gives AWidget its alignment inside its parent and the margins it keeps around itself.
void SetAlign(QWidget *AWidget, TAlign AAlign, const QMargins &AMargins = QMargins());

// Places the aligned children of AParent in its client area, then does the same inside every
// child, hidden pages of card panels included.
void AlignChildren(QWidget *AParent);
