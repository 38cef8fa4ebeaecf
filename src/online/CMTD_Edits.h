#pragma once
// The input checks of the VAT registration number and National Insurance number edits: the
// number's length, a message unless silent, and the focus back on the edit that failed.

class QLineEdit;

// MTD_ValidVrn of the edit's text; when it fails the focus moves to the edit, silent or not.
bool MTD_ValidVrnEdit(QLineEdit *AEdit, bool ASilent);
// True for a text of 9 characters. Otherwise, unless ASilent, the message "The national insurance
// number is invalid. It must be 9 digits in length." and the focus moves to the edit.
bool MTD_ValidNinEdit(QLineEdit *AEdit, bool ASilent);
