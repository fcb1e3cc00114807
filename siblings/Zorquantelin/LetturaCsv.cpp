/*
 * Reads the converter's CSV input line by line from any QIODevice and hands each non-empty cell to
 * a callback, with a number parsed for the columns that ColonneNumeriche lists.
 */
#include "LetturaCsv.h"

#include "platform/Format.h"

#include <QFileDevice>
#include <QStringList>

namespace zorquantelin {

QSet<int> ColonneNumeriche(const QString &elenco)
{
    QSet<int> colonne;
    // "0;3;" gives {0, 3}; empty items, negative numbers and non-integers are dropped, and
    // duplicates collapse.
    for (const QString &voce : elenco.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = voce.trimmed().toInt(&ok);
        if (ok && n >= 0)
            colonne.insert(n);
    }
    return colonne;
}

bool LeggiCsv(QIODevice &csv, QChar separatore, const QSet<int> &numeriche, const CellaCsv &cella)
{
    // The row index counts every line read, blank ones too, so the rows passed to the callback
    // match the file's lines.
    for (std::int64_t riga = 0; !csv.atEnd(); ++riga) {
        QByteArray linea = csv.readLine();
        if (riga == 0 && linea.startsWith("\xEF\xBB\xBF"))
            linea.remove(0, 3);
        if (linea.endsWith('\n'))
            linea.chop(1);
        if (linea.endsWith('\r'))
            linea.chop(1);
        // Only the file's own mark goes (above): fromUtf8 drops the same
        // character at the start of every line, and a later line keeps it.
        QString testoLinea = QString::fromUtf8(linea);
        if (linea.startsWith("\xEF\xBB\xBF"))
            testoLinea.prepend(QChar(0xFEFF));
        const QStringList celle = testoLinea.split(separatore);
        for (int c = 0; c < celle.size(); ++c) {
            const QString &testo = celle[c];
            // An empty cell produces no call, so its position stays blank in whatever the callback
            // fills.
            if (testo.isEmpty())
                continue;
            cella(riga, c, testo, numeriche.contains(c) ? melvorn::format::parseFloat(testo) : std::nullopt);
        }
    }
    // Only a file device is checked for read errors here; any other device counts as read in full.
    if (auto *file = qobject_cast<QFileDevice *>(&csv))
        return file->error() == QFileDevice::NoError;
    return true;
}

} // namespace zorquantelin
