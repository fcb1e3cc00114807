#include "dbutil/TextRoutines.h"

#include "platform/Format.h"

#include <algorithm>

namespace melvorn::dbutil {

QString RiempiASinistra(const QString &S, int Len, QChar Ch)
{
    if (S.size() >= Len)
        return S;
    return QString(Len - S.size(), Ch) + S;
}

QString RiempiADestra(const QString &S, int Len, QChar Ch)
{
    if (S.size() >= Len)
        return S;
    return S + QString(Len - S.size(), Ch);
}

QString TogliSpaziFinali(const QString &S)
{
    qsizetype end = S.size();
    while (end > 0 && S[end - 1] == QLatin1Char(' '))
        --end;
    return S.left(end);
}

QString TogliSpazi(const QString &S)
{
    QString result = S;
    result.remove(QLatin1Char(' '));
    return result;
}

QString ACapoInSpazi(const QString &S)
{
    QString result = S;
    for (QChar &c : result)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return result;
}

QString EstraiCampo(const QString &S, quint8 N, const QString &Sep)
{
    if (N == 0)
        return S;
    // 0-based index of the separator, -1 when absent (an empty separator is never found).
    const auto find = [&Sep](const QString &w) { return Sep.isEmpty() ? qsizetype(-1) : w.indexOf(Sep); };
    QString w = S;
    for (int i = 1; i < N; ++i) {
        const qsizetype p = find(w);
        w = p < 0 ? QString() : w.mid(p + 1);
    }
    const qsizetype p = find(w);
    if (p >= 0)
        w.truncate(p);
    return TogliSpazi(w);
}

QString ConvertiDateSQL(const QString &Testo)
{
    QString t = Testo;
    const qsizetype len = t.size();
    const QChar quote = QLatin1Char('\'');
    const QChar slash = QLatin1Char('/');
    // Indexes are 0-based: s = first slash, a = opening apostrophe,
    // m = second slash, e = closing apostrophe.
    qsizetype s = 0;
    while (s < len) {
        if (t[s] != slash) {
            ++s;
            continue;
        }
        qsizetype a = -1;
        if (s >= 2 && t[s - 2] == quote)
            a = s - 2;
        else if (s >= 3 && t[s - 3] == quote)
            a = s - 3;
        qsizetype e = -1;
        if (a >= 0) {
            for (int offset = 5; offset <= 8; ++offset) {
                if (s + offset < len && t[s + offset] == quote) {
                    e = s + offset;
                    break;
                }
            }
        }
        const qsizetype m = e < 0 ? -1 : ((e - s) % 2 == 1 ? s + 2 : s + 3);
        if (m < 0 || t[m] != slash) {
            ++s;
            continue;
        }
        const QString day = t.mid(a + 1, s - a - 1);
        const QString month = t.mid(s + 1, m - s - 1);
        t.replace(a + 1, m - a - 1, month + slash + day);
        s = e + 1;
    }
    return t;
}

int CifreInIntero(const QString &S)
{
    QString digits;
    for (const QChar c : S)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

namespace {

bool fineRiga(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// The length of the line end at i: CR LF 2, a lone CR or LF 1, else 0.
int lunghezzaACapo(const QString &t, qsizetype i)
{
    if (i >= t.size() || !fineRiga(t[i]))
        return 0;
    return t[i] == QLatin1Char('\r') && i + 1 < t.size() && t[i + 1] == QLatin1Char('\n') ? 2 : 1;
}

} // namespace

int LunghezzaParola(const QString &Testo, int Inizio, int Larghezza)
{
    int n = 0;
    for (qsizetype i = std::max(0, Inizio); i < Testo.size() && n < Larghezza; ++i, ++n)
        if (Testo[i] == QLatin1Char(' ') || fineRiga(Testo[i]))
            break;
    return n;
}

int SpezzaRiga(const QString &Testo, QString &Riga, int Inizio, int Larghezza)
{
    Riga.clear();
    Larghezza = std::max(1, Larghezza);
    qsizetype i = std::max(0, Inizio);
    const qsizetype inizio = i;
    while (i < Testo.size()) {
        if (const int acapo = lunghezzaACapo(Testo, i)) {
            i += acapo;
            break;
        }
        if (Testo[i] == QLatin1Char(' ')) {
            // The blank stays only when the next word still fits after it;
            // one that does not fit ends the line, or is dropped before it starts.
            if (Riga.size() + 1 + LunghezzaParola(Testo, int(i + 1), Larghezza) > Larghezza) {
                ++i;
                if (Riga.isEmpty())
                    continue;
                break;
            }
        } else if (Riga.size() >= Larghezza) {
            break;
        }
        Riga += Testo[i++];
    }
    return int(i - inizio);
}

QString AllineaADestra(const QString &Testo, int Larghezza)
{
    if (Larghezza <= 0)
        return {};
    if (Testo.size() >= Larghezza)
        return Testo.left(Larghezza);
    return QString(Larghezza - Testo.size(), QLatin1Char(' ')) + Testo;
}

QString FormattaIntero(double Valore)
{
    return Valore == 0 ? QString() : format::formatN(Valore, 0);
}

QString FormattaImporto(double Valore, bool MostraZero)
{
    return Valore == 0 && !MostraZero ? QString() : format::formatN(Valore, 2);
}

} // namespace melvorn::dbutil
