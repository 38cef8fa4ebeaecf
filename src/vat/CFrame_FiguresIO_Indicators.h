#pragma once
// The legend under the nine boxes: "Orange is a warning." and "Red is an error.", each line shown
// only while a box of that kind exists.

#include <QWidget>

class QLabel;
class TImage;
class TPanel;

class TFrame_FiguresIO_Indicators : public QWidget {
  Q_OBJECT
public:
  explicit TFrame_FiguresIO_Indicators(QWidget *AOwner = nullptr, const QString &AName = {});

  // The red line exactly when AError, the orange one exactly when AWarning; orange stands above red.
  void SetIndicators(bool AError, bool AWarning);

  TPanel *IndicatorsPanel;
  TPanel *OrangePanel;
  TImage *OrangeImage;
  QLabel *OrangeLabel;
  TPanel *RedPanel;
  TImage *RedImage;
  QLabel *RedLabel;
};
