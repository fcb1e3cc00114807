/*
 * Builds the one-value prompt: a QLineEdit child goes, with its prompt and Risultato, to
 * CostruisciDialogoUnValore.
 */
#include "query/UlmIn1Form.h"

#include "query/CostruzioneDialoghi.h"

#include <QLineEdit>

namespace melvorn::query {

TUlmIn1Form::TUlmIn1Form(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("UlmIn1Form"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    CostruisciDialogoUnValore(this, QStringLiteral("Inserisci il valore:"), Edit1, Risultato);
}

} // namespace melvorn::query
