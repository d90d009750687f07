/*
 * Formats amounts and plain numbers with ICU and falls back to Qt's plain number text when ICU
 * cannot build a formatter. Currency starts from the locale's own pattern and then changes symbol,
 * spacing and digit count, while plain numbers take the caller's pattern. Both end in format(),
 * which sets the rounding.
 */
#include "platform/dates/number_format.h"

#include "platform/dates/icu_text.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora::dates {

namespace {

icu::Locale toLocale(const QString& name) {
    return icu::Locale::createCanonical(name.toUtf8().constData());
}

QString format(icu::DecimalFormat& formatter, double value) {
    // ICU rounds halves to the even digit by default; this mode rounds them away from zero, so 2.5
    // without decimals gives 3 and -2.5 gives -3.
    formatter.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    icu::UnicodeString out;
    formatter.format(value, out);
    return fromIcu(out);
}

} // namespace

QString formatCurrency(double amount, int decimals, const QString& locale, const QString& symbol) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> base(
        icu::NumberFormat::createCurrencyInstance(toLocale(locale), status));
    auto* formatter = dynamic_cast<icu::DecimalFormat*>(base.get());
    if (U_FAILURE(status) || !formatter) {
        return QString::number(amount, 'f', decimals);
    }
    if (!symbol.isEmpty()) {
        icu::DecimalFormatSymbols symbols(*formatter->getDecimalFormatSymbols());
        symbols.setSymbol(icu::DecimalFormatSymbols::kCurrencySymbol, toIcu(symbol));
        formatter->setDecimalFormatSymbols(symbols);
        // The pattern may keep a space between the symbol and the amount; none is wanted.
        icu::UnicodeString pattern;
        formatter->toPattern(pattern);
        // U+00A4 holds the place of the currency symbol in a pattern, so "¤ #,##0.00" becomes
        // "¤#,##0.00".
        pattern.findAndReplace(icu::UnicodeString(u"\u00A4\u00A0"), icu::UnicodeString(u"\u00A4"));
        pattern.findAndReplace(icu::UnicodeString(u"\u00A4 "), icu::UnicodeString(u"\u00A4"));
        status = U_ZERO_ERROR;
        formatter->applyPattern(pattern, status);
        formatter->setDecimalFormatSymbols(symbols);
    }
    // Equal limits fix the number of decimals, so 999 with 2 ends in ".00". They come after
    // applyPattern, which brings the pattern's own digit counts.
    formatter->setMinimumFractionDigits(decimals);
    formatter->setMaximumFractionDigits(decimals);
    return format(*formatter, amount);
}

QString formatNumber(double value, const QString& pattern, const QString& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(toLocale(locale), status);
    if (U_FAILURE(status)) {
        return QString::number(value);
    }
    status = U_ZERO_ERROR;
    icu::DecimalFormat formatter(toIcu(pattern), symbols, status);
    if (U_FAILURE(status)) {
        return QString::number(value);
    }
    return format(formatter, value);
}

} // namespace velmora::dates
