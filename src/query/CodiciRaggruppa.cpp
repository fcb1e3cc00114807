/*
 * Reads and rewrites the five-digit column codes as text. Every accessor turns the code into
 * zero-padded digits through CifreCodice and picks out positions, and every writer edits that
 * digit string and reads it back with toInt. RigheOrderBy gathers the key places of a whole column
 * list into ORDER BY lines, and TogliOrderBy strips such lines from the end of a statement.
 */
#include "query/CodiciRaggruppa.h"

#include "dbutil/TextRoutines.h"

#include <algorithm>
#include <array>

namespace melvorn::query {

QString CifreCodice(int Codice)
{
    // Negative codes count as 0, and right(5) keeps only the last five digits of a longer number.
    return dbutil::RiempiASinistra(QString::number(std::max(0, Codice)), 5, QLatin1Char('0')).right(5);
}

int CodiceDaCifre(const QString &Cifre) { return Cifre.toInt(); }

int EstraiPosizioneOrdinamento(int Codice) { return CifreCodice(Codice).mid(1, 2).toInt(); }

bool CodiceDecrescente(int Codice) { return CifreCodice(Codice)[0] == QLatin1Char('1'); }

bool CodiceTotale(int Codice) { return CifreCodice(Codice)[3] == QLatin1Char('1'); }

int CodiceTipoRaggruppamento(int Codice) { return CifreCodice(Codice).mid(4, 1).toInt(); }

int CodiceConTipoRaggruppamento(int Codice, QChar Cifra)
{
    QString cifre = CifreCodice(Codice);
    cifre[4] = Cifra;
    return CodiceDaCifre(cifre);
}

int CodiceAggiornato(int Codice, int Posizione, bool Decrescente, bool Totale)
{
    QString cifre = CifreCodice(Codice);
    if (Posizione > 0) {
        // Example: code 1011, Posizione 3, descending, no total: "01011" gets "103" in place of
        // its first three digits, giving "10311", then clearing d4 gives 10301.
        cifre.replace(0, 3, (Decrescente ? QStringLiteral("1") : QStringLiteral("0"))
                                + dbutil::RiempiASinistra(QString::number(Posizione), 2, QLatin1Char('0')));
    } else {
        cifre.replace(0, 3, QStringLiteral("000"));
    }
    cifre[3] = Totale ? QLatin1Char('1') : QLatin1Char('0');
    return CodiceDaCifre(cifre);
}

QStringList RigheOrderBy(const std::vector<int> &Codici)
{
    // Indexed by key place. Slot 0 stays empty, and when two columns claim one place the later
    // column wins.
    std::array<QString, MassimoChiave + 1> posti;
    bool decrescente = false;
    for (size_t campo = 0; campo < Codici.size(); ++campo) {
        const int p = EstraiPosizioneOrdinamento(Codici[campo]);
        if (p >= 1 && p <= MassimoChiave)
            posti[size_t(p)] = QString::number(campo + 1);
        // One code of five digits starting with 1 makes the whole key descending. Example: codes
        // 200, 100, 10300 give ORDER BY, "2 DESCENDING, ", "1 DESCENDING, ", "3", DESCENDING.
        decrescente = decrescente || Codici[campo] > 9999;
    }
    QStringList chiave;
    for (const QString &colonna : posti)
        if (!colonna.isEmpty())
            chiave << colonna;
    if (chiave.isEmpty())
        return {};
    // The direction belongs to every column of the key, not to the last only.
    QStringList righe{QStringLiteral("ORDER BY")};
    for (qsizetype k = 0; k < chiave.size(); ++k) {
        if (k + 1 < chiave.size())
            righe << chiave[k] + (decrescente ? QStringLiteral(" DESCENDING, ") : QStringLiteral(", "));
        else
            righe << chiave[k];
    }
    if (decrescente)
        righe << QStringLiteral("DESCENDING");
    return righe;
}

bool TogliOrderBy(QStringList &Sql)
{
    // Scanning from the end finds the last ORDER BY line. The match ignores surrounding blanks but
    // not letter case.
    for (qsizetype i = Sql.size() - 1; i >= 0; --i) {
        if (Sql[i].trimmed() == QLatin1String("ORDER BY")) {
            Sql.erase(Sql.begin() + i, Sql.end());
            return true;
        }
    }
    return false;
}

} // namespace melvorn::query
