// Conversions between the core's texts (UTF-8, "\r\n" line ends as the
// log and the questions use them) and what Qt widgets show.
#pragma once

#include <QString>
#include <string>

namespace veldt {

// "\r\n" and a lone "\r" become "\n", so a text box shows no stray breaks.
inline QString ToQt(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// For the progress log, whose lines are separated by "\r\n": a lone "\r" or
// "\n" inside a message (trace lines end with "\n", the message counter
// with "\r") breaks no line, so every message stays one line of the log.
inline QString LogToQt(const std::string& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  QString s = QString::fromStdString(text);
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('\r') && i + 1 < s.size() && s[i + 1] == QLatin1Char('\n')) {
      out += QLatin1Char('\n');
      ++i;
    } else if (s[i] != QLatin1Char('\r') && s[i] != QLatin1Char('\n')) {
      out += s[i];
    }
  }
  return out;
}

inline std::string FromQt(const QString& text) { return text.toStdString(); }

}  // namespace veldt
