// The combo of plain texts: filled in one step, it behaves as a combo filled item by item (items,
// current item and its signals, searches, an item inserted later).
#include "framework/CCombo.h"

#include <QTest>

namespace {
// What a combo shows and has said, step by step.
struct TTrace {
  QStringList Steps;
  void Note(QComboBox *ACombo, const QString &AStep) {
    QStringList items;
    for (int i = 0; i < ACombo->count(); ++i)
      items << ACombo->itemText(i);
    Steps << QStringLiteral("%1: [%2] current %3 '%4'")
                 .arg(AStep, items.join(u','), QString::number(ACombo->currentIndex()), ACombo->currentText());
  }
};

QStringList Run(QComboBox *ACombo) {
  TTrace trace;
  QObject::connect(ACombo, &QComboBox::currentIndexChanged, ACombo,
                   [&](int AIndex) { trace.Steps << QStringLiteral("changed %1").arg(AIndex); });
  FillComboTexts(ACombo, {"Beta", "alpha", "Gamma"});
  trace.Note(ACombo, QStringLiteral("filled"));
  ACombo->setCurrentIndex(2);
  FillComboTexts(ACombo, {"Delta", "Beta"});
  trace.Note(ACombo, QStringLiteral("refilled"));
  trace.Steps << QString::number(ACombo->findText(QStringLiteral("beta"), Qt::MatchFixedString));
  ACombo->setCurrentIndex(-1);
  FillComboTexts(ACombo, {});
  trace.Note(ACombo, QStringLiteral("emptied"));
  FillComboTexts(ACombo, {"Only"});
  ACombo->insertItem(0, QString());
  ACombo->setCurrentIndex(0);
  trace.Note(ACombo, QStringLiteral("blank first"));
  ACombo->setItemText(1, QStringLiteral("Renamed"));
  trace.Note(ACombo, QStringLiteral("renamed"));
  ACombo->disconnect();
  return trace.Steps;
}
} // namespace

class TestCombo : public QObject {
  Q_OBJECT
private slots:
  void textsFilledInOneStepBehaveAsItemsAddedOneByOne() {
    QComboBox plain;
    QComboBox texts;
    texts.setModel(new TComboTexts(&texts));
    const QStringList expected = Run(&plain);
    QCOMPARE(Run(&texts), expected);
    QVERIFY(expected.contains(QStringLiteral("refilled: [Delta,Beta] current 0 'Delta'")));
  }
};

QTEST_MAIN(TestCombo)
#include "TestCombo.moc"
