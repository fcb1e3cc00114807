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

namespace {

// How many digits from i on, counted up to five: enough to refuse a longer run.
qsizetype cifreDa(const QString &t, qsizetype i, qsizetype fine)
{
    qsizetype n = 0;
    while (i + n < fine && n < 5 && t[i + n] >= QLatin1Char('0') && t[i + n] <= QLatin1Char('9'))
        ++n;
    return n;
}

// When the literal's contents [inizio, fine) are a whole date d/m/y (day and
// month of one or two digits, year of two or four), day and month change places.
void giraData(QString &t, qsizetype inizio, qsizetype fine)
{
    const QChar slash = QLatin1Char('/');
    const qsizetype giorno = cifreDa(t, inizio, fine);
    const qsizetype s = inizio + giorno;
    if (giorno < 1 || giorno > 2 || s >= fine || t[s] != slash)
        return;
    const qsizetype mese = cifreDa(t, s + 1, fine);
    const qsizetype m = s + 1 + mese;
    if (mese < 1 || mese > 2 || m >= fine || t[m] != slash)
        return;
    const qsizetype anno = cifreDa(t, m + 1, fine);
    if ((anno != 2 && anno != 4) || m + 1 + anno != fine)
        return;
    t.replace(inizio, m - inizio, t.mid(s + 1, mese) + slash + t.mid(inizio, giorno));
}

} // namespace

QString ConvertiDateSQL(const QString &Testo)
{
    // Only whole literals are looked at, found as the engine finds them: an
    // apostrophe opens one outside quoted names and other literals, and a
    // doubled quote inside stands for itself. A typed value quoted by
    // TestoSQL therefore stays one literal whatever slashes it holds.
    QString t = Testo;
    qsizetype i = 0;
    while (i < t.size()) {
        const QChar q = t[i];
        if (q != QLatin1Char('\'') && q != QLatin1Char('"')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < t.size() && !(t[j] == q && !(j + 1 < t.size() && t[j + 1] == q)))
            j += t[j] == q ? 2 : 1;
        if (j >= t.size())
            break; // never closed: no literal to rewrite
        if (q == QLatin1Char('\''))
            giraData(t, i + 1, j);
        i = j + 1;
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
