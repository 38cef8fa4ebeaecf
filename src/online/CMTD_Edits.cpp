/*
 * Checks the VAT registration number and National Insurance number edits, returning whether the
 * text passes and putting the focus back on an edit that fails.
 */
#include "online/CMTD_Edits.h"

#include "online/CMTD_VAT.h"
#include "records/CUserInterface.h"

#include <QLineEdit>

bool MTD_ValidVrnEdit(QLineEdit *AEdit, bool ASilent) {
  if (MTD_ValidVrn(AEdit->text(), ASilent))
    return true;
  AEdit->setFocus();
  return false;
}

bool MTD_ValidNinEdit(QLineEdit *AEdit, bool ASilent) {
  // Unlike the VAT check above, a silent failure here leaves the focus where it is.
  if (AEdit->text().size() == 9)
    return true;
  if (!ASilent) {
    ShowActiveWindowMessage(TGenericInformationDialog_Type::gidtInformation,
                            QStringLiteral("The national insurance number is invalid. It must be 9 digits in length."),
                            QStringLiteral("Invalid National Insurance Number"));
    AEdit->setFocus();
  }
  return false;
}
