/*
 * Edits in place the sort and totals codes of an answer's columns. The caller's vector grows to
 * the column count. The constructor places each column, by its code, into a sort pair of lists and
 * a totals pair of lists, and double-clicks move items within a pair. Each item keeps its column's
 * place in the statement as Qt::UserRole data, which is how its code is found again. Aggiorna
 * rewrites every code from the key order, the chosen direction and the totals list, then closes
 * with 1; Chiudi closes with 2 without rewriting codes.
 */
#include "query/OrdETotForm.h"

#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "platform/Messages.h"
#include "query/CodiciRaggruppa.h"
#include "query/CostruzioneDialoghi.h"
#include "query/RispostaQuery.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace melvorn::query {

namespace {

// A list widget with an object name, owned by its parent.
QListWidget *Lista(QWidget *parent, const char *nome)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(nome));
    return l;
}

// The item of the column at that place, -1 when the list has none.
int IndiceColonna(const QListWidget *Lista, int Campo)
{
    // Matches on the stored column place, not on row or text, because items move between lists.
    for (int i = 0; i < Lista->count(); ++i)
        if (Lista->item(i)->data(Qt::UserRole).toInt() == Campo)
            return i;
    return -1;
}

} // namespace

TOrdETotForm::TOrdETotForm(QWidget *Owner, const TRispostaQuery &Risposta, std::vector<int> &Codici)
    : QDialog(Owner), m_codici(Codici), m_campi(Risposta.FieldCount())
{
    setObjectName(QStringLiteral("OrdETotForm"));
    setWindowTitle(QStringLiteral("Ordinamento e Totali"));
    // Gives every column a code, new ones 0; a vector already longer keeps its extra codes.
    if (m_codici.size() < size_t(m_campi))
        m_codici.resize(size_t(m_campi), 0);

    ListBox1 = Lista(this, "ListBox1");
    ListBox2 = Lista(this, "ListBox2");
    ListBox3 = Lista(this, "ListBox3");
    ListBox4 = Lista(this, "ListBox4");
    RadioGroup1 = new dialogs::TRadioGroup(QStringLiteral("Criterio di ordinamento:"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->SetItems({QStringLiteral("Crescente"), QStringLiteral("Decrescente")});
    ButtonAggiorna = Pulsante(this, "ButtonAggiorna", "&Aggiorna");
    ButtonChiudi = Pulsante(this, "ButtonChiudi", "Ch&iudi");

    // The lists by the codes, columns in the statement's order.
    bool decrescente = false;
    // Slot n holds the column whose code gives key position n, and slot 0 stays empty; a second
    // column with the same position falls through to the available list.
    std::array<QListWidgetItem *, MassimoChiave + 1> chiave{};
    for (int campo = 0; campo < m_campi; ++campo) {
        const int codice = m_codici[size_t(campo)];
        // A single code above 9999 is enough to show the whole key as descending.
        decrescente = decrescente || codice > 9999;
        auto voce = [&] {
            auto *v = new QListWidgetItem(Risposta.FieldName(campo));
            v->setData(Qt::UserRole, campo);
            return v;
        };
        const db::FieldKind tipo = Risposta.FieldKind(campo);
        const int posizione = EstraiPosizioneOrdinamento(codice);
        // Memo and Blob columns still enter the key when their code places them there, but are
        // never offered as available fields.
        if (posizione >= 1 && posizione <= MassimoChiave && !chiave[size_t(posizione)])
            chiave[size_t(posizione)] = voce();
        else if (tipo != db::FieldKind::Memo && tipo != db::FieldKind::Blob)
            ListBox1->addItem(voce());
        // Independently of the key, a column goes to the totals list when its code asks for
        // totals, else to the numeric list only if numeric; other columns appear in neither.
        if (CodiceTotale(codice))
            ListBox4->addItem(voce());
        else if (db::isNumericKind(tipo))
            ListBox3->addItem(voce());
    }
    // Taking slots in order keeps the stored key order and closes gaps: positions 2 and 5 become
    // the first and second key fields, renumbered 1 and 2 by Aggiorna.
    for (QListWidgetItem *v : chiave)
        if (v)
            ListBox2->addItem(v);
    RadioGroup1->SetItemIndex(decrescente ? 1 : 0);

    auto colonna = [this](const QString &titolo, QListWidget *lista) {
        auto *box = new QVBoxLayout;
        box->addWidget(new QLabel(titolo, this));
        box->addWidget(lista);
        return box;
    };
    auto *ordinamento = new QGroupBox(QStringLiteral("Chiave:"), this);
    auto *righeOrdinamento = new QHBoxLayout(ordinamento);
    righeOrdinamento->addLayout(colonna(QStringLiteral("Campi disponibili:"), ListBox1));
    righeOrdinamento->addLayout(colonna(QStringLiteral("Chiave di ordinamento:"), ListBox2));
    righeOrdinamento->addWidget(RadioGroup1, 0, Qt::AlignTop);
    auto *totali = new QGroupBox(QStringLiteral("Campi con totali alla fine:"), this);
    auto *righeTotali = new QHBoxLayout(totali);
    righeTotali->addLayout(colonna(QStringLiteral("Campi numerici:"), ListBox3));
    righeTotali->addLayout(colonna(QStringLiteral("Campi con totali:"), ListBox4));
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsanti->addWidget(ButtonAggiorna);
    pulsanti->addWidget(ButtonChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ordinamento);
    layout->addWidget(totali);
    layout->addLayout(pulsanti);
    resize(640, 480);

    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *v) {
        // With MassimoChiave fields already in the key, the move is refused.
        if (ListBox2->count() > MassimoChiave - 1) {
            messages::warning(QStringLiteral("Attenzione: Troppi campi in Chiave di ordinamento"), {}, this);
            return;
        }
        Sposta(ListBox1, ListBox2, v);
    });
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *v) { Sposta(ListBox2, ListBox1, v); });
    connect(ListBox3, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *v) { Sposta(ListBox3, ListBox4, v); });
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *v) { Sposta(ListBox4, ListBox3, v); });
    connect(ButtonAggiorna, &QPushButton::clicked, this, &TOrdETotForm::Aggiorna);
    connect(ButtonChiudi, &QPushButton::clicked, this, [this] {
        // The codes keep their values, apart from the growth done in the constructor.
        Risultato = 2;
        done(2);
    });
    dialogs::CentraSulDesktop(this);
}

void TOrdETotForm::Sposta(QListWidget *Da, QListWidget *A, QListWidgetItem *Voce)
{
    // The item itself moves, its column data with it, to the end of the target list, so the key
    // order follows the order of double-clicks.
    A->addItem(Da->takeItem(Da->row(Voce)));
}

void TOrdETotForm::Aggiorna()
{
    const QString direzione =
        RadioGroup1->ItemIndex() == 1 ? QStringLiteral("DECRESCENTE") : QStringLiteral("CRESCENTE");
    // Every column is rewritten, including those outside the key and the totals list.
    for (int campo = 0; campo < m_campi; ++campo)
        AggiornaRaggruppa(campo + 1, direzione);
    Risultato = 1;
    done(1);
}

void TOrdETotForm::AggiornaRaggruppa(int NumeroCampo, const QString &Direzione)
{
    const int campo = NumeroCampo - 1;
    if (campo < 0 || size_t(campo) >= m_codici.size())
        return;
    // A column not in the key gives -1 + 1, so position 0; key rows give positions from 1.
    m_codici[size_t(campo)] = CodiceAggiornato(m_codici[size_t(campo)], IndiceColonna(ListBox2, campo) + 1,
                                               Direzione == QLatin1String("DECRESCENTE"),
                                               IndiceColonna(ListBox4, campo) >= 0);
}

} // namespace melvorn::query
