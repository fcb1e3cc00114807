#pragma once

// A tokenizer of SQL text as the engine splits it, for the targets of the
// statement builders: where each literal ('...') and quoted name ("...")
// starts and ends, comments, and the brackets outside all of them.

#include <QString>

#include <vector>

namespace melvorn::fuzz {

struct PezzoSql
{
    enum class Tipo { Letterale, Nome };
    Tipo tipo;
    qsizetype inizio; // the opening quote
    qsizetype fine;   // the closing quote
    QString testo;    // the contents, doubled quotes made single
};

struct AnalisiSql
{
    bool chiusa = true;      // every literal and quoted name closes
    bool bilanciata = true;  // brackets outside them pair up
    bool commenti = false;   // "--" or "/*" outside them
    std::vector<PezzoSql> pezzi;

    bool benFormata() const { return chiusa && bilanciata && !commenti; }
    std::vector<QString> letterali() const
    {
        std::vector<QString> out;
        for (const PezzoSql &p : pezzi)
            if (p.tipo == PezzoSql::Tipo::Letterale)
                out.push_back(p.testo);
        return out;
    }
};

inline AnalisiSql analizzaSql(const QString &s)
{
    AnalisiSql a;
    int profondita = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            PezzoSql p{c == QLatin1Char('\'') ? PezzoSql::Tipo::Letterale : PezzoSql::Tipo::Nome, i, -1, QString()};
            qsizetype j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        p.testo += c;
                        j += 2;
                        continue;
                    }
                    p.fine = j;
                    break;
                }
                p.testo += s[j++];
            }
            if (p.fine < 0) {
                a.chiusa = false;
                return a;
            }
            a.pezzi.push_back(p);
            i = p.fine + 1;
            continue;
        }
        if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < s.size()
            && s[i + 1] == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*')))
            a.commenti = true;
        if (c == QLatin1Char('('))
            ++profondita;
        else if (c == QLatin1Char(')') && --profondita < 0)
            a.bilanciata = false;
        ++i;
    }
    if (profondita != 0)
        a.bilanciata = false;
    return a;
}

} // namespace melvorn::fuzz
