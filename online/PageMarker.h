#pragma once
// The update marker read straight from a page's HTML, for the banner view that has no browser
// engine. It gives what the browser path gives: the text of document.getElementById(id).value,
// computed from the markup alone (no scripts run, as a page's scripts cannot disturb the browser
// path's reading either).
//
// getElementById finds the first element in document order whose id is exactly id; text inside
// comments, scripts, styles and templates holds no elements. The value follows the element's kind:
//   input     the value attribute, cleaned as its type does (newlines dropped from text fields,
//             url and email trimmed, number kept only when it is a number); checkbox and radio
//             without one give "on"; file inputs give ""
//   button, data, param   the value attribute or ""
//   option    the value attribute, else its text with white space collapsed
//   select    the value of its selected option (the last one marked in a single list, the
//             first enabled one when none is)
//   textarea, output      their text
//   li        the value attribute read as a whole number, 0 when it is none
//   progress, meter       the value attribute as a number within the element's range
// Every other element has no value, and neither has a page without such an element.

#include <QString>
#include <QStringView>

#include <optional>

namespace cuiyu::online {

std::optional<QString> markerValue(QStringView html, QStringView id);

}  // namespace cuiyu::online
