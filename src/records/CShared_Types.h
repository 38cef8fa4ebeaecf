#pragma once
// Types shared by every subsystem: the record and service kinds, the date value and the errors
// that routines raise to their callers.

#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>

// A date as a count of days since 30 December 1899, the fraction being the time of day.
// 0 stands for "no date" in the text and date routines.
using TDateTime = double;

// Money amounts. Rounding for display or sending always works on the decimal text.
using TMoney = long double;

// A colour as the platform writes it: $BBGGRR (blue in the high byte, red in the low one).
using TColor = quint32;

// The HMRC service a call or a token belongs to.
enum class TMTD_Type { mtdIT, mtdVAT };

// The kind of a stored record.
enum class TDataIO_Type { diotAgent, diotBusiness, diotTaxPayer };

// Which OAuth token.
enum class TDataIO_Token { diotAccess, diotRefresh };

// The one exception type the program raises for expected failures ("CSV variable not found.",
// conversion errors, unreadable files). The message is shown to the user as it stands.
class EVornalkError : public std::exception {
public:
  explicit EVornalkError(const QString &AMessage) : FMessage(AMessage), FUtf8(AMessage.toStdString()) {}
  const QString &message() const noexcept { return FMessage; }
  const char *what() const noexcept override { return FUtf8.c_str(); }

private:
  QString FMessage;
  std::string FUtf8;
};

// A text that could not be converted to the number, date or object asked for.
class EConvertError : public EVornalkError {
public:
  using EVornalkError::EVornalkError;
};
