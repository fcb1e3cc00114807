/*
 * Reads label templates as lines, rejoins them with CR LF and fills their "<NAME>" placeholders;
 * loading and then rejoining turns every line end, the last included, into CR LF before any
 * filling.
 */
#include "labels/ModelloEtichetta.h"

#include "labels/LabelsError.h"
#include "platform/Paths.h"
#include "platform/ScritturaFile.h"
#include "platform/Win1252.h"

#include <QFile>

namespace melvorn::labels {

QStringList CaricaRigheModello(const QString &Percorso)
{
    const QString testo = win1252::decode(
        file::comeErrore<LabelsError>([&] { return file::leggiIntero(paths::toLocalPath(Percorso)); }));
    QStringList righe;
    qsizetype inizio = 0;
    // A CR LF pair counts as one break, and a lone CR or LF each makes one: "a\r\nb\rc\n" gives
    // "a", "b", "c".
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        righe << testo.mid(inizio, i - inizio);
        if (c == QLatin1Char('\r') && i + 1 < testo.size() && testo[i + 1] == QLatin1Char('\n'))
            ++i;
        inizio = i + 1;
    }
    // Only text after the last break adds a line. A file ending with a break therefore gets no
    // empty last line, and an empty file gives no lines at all.
    if (inizio < testo.size())
        righe << testo.mid(inizio);
    return righe;
}

QString TestoModello(const QStringList &Righe)
{
    QString testo;
    for (const QString &riga : Righe)
        testo += riga + QStringLiteral("\r\n");
    return testo;
}

QString RiempiModello(QStringView Testo, const std::vector<Segnaposto> &Valori)
{
    QString out;
    out.reserve(Testo.size());
    qsizetype copiato = 0; // Testo[copiato, i) is still to be copied
    qsizetype i = 0;
    while ((i = Testo.indexOf(QLatin1Char('<'), i)) >= 0) {
        const Segnaposto *trovato = nullptr;
        for (const Segnaposto &s : Valori) {
            const qsizetype fine = i + 1 + s.Nome.size();
            // The "<" is at i, Nome fills i+1 up to fine-1, and ">" must sit at fine. For example,
            // "x<ID>y" with ID = "7" matches at i = 1 with fine = 4 and gives "x7y"; an unmatched
            // "<" only moves i by one, so "<<ID>" still finds the second one.
            if (fine < Testo.size() && Testo[fine] == QLatin1Char('>') && Testo.sliced(i + 1, s.Nome.size()) == s.Nome) {
                trovato = &s;
                break;
            }
        }
        if (!trovato) {
            ++i;
            continue;
        }
        out += Testo.sliced(copiato, i - copiato);
        out += trovato->Valore;
        i += trovato->Nome.size() + 2;
        copiato = i;
    }
    out += Testo.sliced(copiato);
    return out;
}

} // namespace melvorn::labels
