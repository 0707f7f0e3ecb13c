#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/ErreurExecution.h"
#include "db/Valeurs.h"

// Where a connection goes: an empty server means the embedded SQLite file "<base>.db" in `dossier`;
// otherwise PostgreSQL on "host", "host:port" or an absolute socket folder (optionally ":port").
struct ParametresConnexion {
    QString serveur;
    QString base;
    QString utilisateur;
    QString motDePasse;
    QString dossier; // folder of the embedded file
    bool lectureSeule = false;
    bool creer = false; // embedded file only: create it when missing (the setup, never the program)
    // Embedded only: a side database opened under its own file name ("CP.MDB"), in place of
    // "<base>.db" in `dossier`.
    QString fichier;
};

enum class Moteur { SQLite, PostgreSQL };

// What a statement does, as its caller declares it: only a read may be sent again on a new connection
// after the server was lost under it. Nothing is ever judged from a statement's text.
enum class Envoi { Ecriture, Lecture };

// How long a write transaction waits for rows or a table another connection holds. A business write (a
// hand-out, a stock entry, the save of a card) waits about 10 s, then fails with VerrouOccupe: another
// workstation is writing the same records. A report filling its shared work tables, or a step of the
// schema at start, waits as long as it must (SQLite's 30 s busy wait, PostgreSQL without a bound), behind
// the wait cursor.
enum class AttenteVerrou { Bornee, Longue };

class LectureEnFlux;

// One database connection: a uniquely named QSqlDatabase, opened at construction or by ouvrir(), closed
// and removed when the object dies. Failures to open are ErreurExecution BaseInaccessible (a server that
// does not answer said as a lost one, below); failures of statements are ErreurExecution ErreurBase with the
// driver's text.
//
// A PostgreSQL server can go away under an open connection (a restart, a lost network). Outside a
// transaction of its own, the connection then opens itself again with the same parameters before the
// next statement (its kept statements prepared again on the new one), and a statement its caller declared
// a read (lire, lireValeur, a LectureEnFlux, an InstructionPreparee made for Envoi::Lecture), or the
// layer's own BEGIN, that met the loss runs once more there. Anything else is a write and is never sent
// twice: a write outside a transaction, or a COMMIT, sent with no answer fails with IssueInconnue; a loss
// inside a transaction breaks it: that statement, every later one and valider() fail with "nothing was
// written" until annuler(), as the server itself refuses the statements of an aborted transaction. When
// the server cannot be reached again, the failure says so (BaseInaccessible) and the next statement tries
// again.
//
// The failures of the layer itself (a lost or silent server, a lock refused, an unknown outcome, a broken
// transaction) carry a sentence for the user alone; the driver's text, the socket and the statement go to
// the error log "MAINTEN.MDB".
//
// On PostgreSQL the session asks the server to watch the workstation too (its own keepalives and TCP user
// timeout, and an end to a transaction left idle): a workstation that vanishes mid-transaction has its
// session ended and its locks freed within about 30 s, so that it never stops the others.
class Connexion {
public:
    Connexion();
    explicit Connexion(const ParametresConnexion& parametres);
    ~Connexion();
    Connexion(const Connexion&) = delete;
    Connexion& operator=(const Connexion&) = delete;

    // The main database and the rights database, from the application state and the program folder.
    static ParametresConnexion parametresPrincipale();
    static ParametresConnexion parametresDroits();
    // The file of an embedded database.
    static QString cheminFichier(const QString& dossier, const QString& base);
    // The refusal to show when a file a user picked (a picture, a workbook) is one of the program's own
    // databases in the program folder: the embedded main and rights databases or the error log
    // "MAINTEN.MDB", or the "-wal" or "-shm" of one, compared by canonical path; "" for any other file.
    // Reading such a file would have this process open and close it, which drops the locks SQLite holds
    // on it for the program's connections: the check comes before anything opens it.
    static QString refusFichierDeBase(const QString& chemin);

    void ouvrir(const ParametresConnexion& parametres);
    // Opens again a connection whose server went away, with the same parameters; a failure says that the
    // server does not answer (BaseInaccessible) and leaves the connection to try again at its next
    // statement. The statements run by executer() and InstructionPreparee call it as needed.
    void reconnecter();
    void ouvrirPrincipale() { ouvrir(parametresPrincipale()); }
    void ouvrirDroits() { ouvrir(parametresDroits()); }
    void fermer();
    bool estOuverte() const;

    Moteur moteur() const { return m_moteur; }
    bool estSQLite() const { return m_moteur == Moteur::SQLite; }
    QSqlDatabase db() const;
    const QString& nom() const { return m_nom; }
    const ParametresConnexion& parametres() const { return m_parametres; }

    // Statements. Every value is bound; the query is returned positioned before its first row. On
    // PostgreSQL its rows are fetched whole before it returns, so that the caller may run other statements
    // while it reads them; LectureEnFlux reads them as they come. executer() runs anything and counts it a
    // write; lire() is for a statement that writes nothing, which a lost server may have sent again.
    QSqlQuery executer(const QString& sql, const QVariantList& valeurs = {});
    QSqlQuery lire(const QString& sql, const QVariantList& valeurs = {});
    // Hears the text of every statement executer() or lire() runs, on every connection, before it runs (none
    // by default; an empty function stops it): how tests and benchmarks count what a window reads. Set it
    // while no other thread runs statements.
    static void setSuiviRequetes(std::function<void(const QString& sql)> suivi);
    // The number of statements executer() and lire() have run in this program, on every connection: how tests
    // and benchmarks count the statements a step runs (whether anything was written is etatDesDonnees).
    static quint64 nombreRequetes();
    // Refuses a text that holds U+0000 before any driver sees it: PostgreSQL cannot store it, and its
    // driver's error would quote the value into messages and the log. The message names the statement
    // and the value's rank, nothing of the value. executer() calls it; so must code that binds itself.
    static void verifierValeurs(const QString& sql, const QVariantList& valeurs);
    // The kind of each column of a query's result: SQLite's declared types (it gives dates and money as
    // text or numbers), PostgreSQL's server types (numeric(19,4) and double precision both reach Qt as
    // double).
    QList<Valeurs::TypeColonne> typesColonnes(const QSqlQuery& requete) const;
    // A table's columns as a read of it gives them, without a row ("SELECT * FROM <table> WHERE 1 = 0"; the
    // name is ours, never typed text).
    QSqlRecord colonnes(const QString& table);
    // The first column of the first row, or a Null QVariant when there is no row: of any statement
    // (INSERT ... RETURNING among them), or of a declared read.
    QVariant valeurUnique(const QString& sql, const QVariantList& valeurs = {});
    QVariant lireValeur(const QString& sql, const QVariantList& valeurs = {});
    // "?" on SQLite, "CAST(? AS timestamp)" on PostgreSQL: a bound date where the context gives no type.
    QString parametreDate() const;

    // Write transactions: SQLite "BEGIN IMMEDIATE" (two writers never deadlock), PostgreSQL BEGIN; their
    // wait for what another connection holds is bounded unless said long. valider() of a transaction the
    // server was lost under fails with "nothing was written", as every statement does until annuler().
    void debutEcriture(AttenteVerrou attente = AttenteVerrou::Bornee);
    void valider();
    void annuler();
    bool enTransaction() const { return m_enTransaction; }
    // Holds a shared table for the rest of the transaction (PostgreSQL EXCLUSIVE lock; on SQLite the
    // write transaction already holds the whole file).
    void verrouillerTable(const QString& table);

    // What a read on this connection would see, in a few bytes: two equal answers mean nothing was
    // written in between, by this connection or any other (SQLite: the commits of other connections to
    // the file, this one's own changes and its schema; PostgreSQL: the snapshot, which names every
    // transaction whose writes a read sees, on the whole server, so that a write to another database
    // counts too). Empty inside a transaction of this connection, whose own writes it cannot tell apart:
    // nothing is then the same as before.
    QString etatDesDonnees();

    // The text of the last driver error of a query, for messages.
    static QString texteErreur(const QSqlQuery& requete);

    // The most values one statement may bind on this connection (SQLite's limit, PostgreSQL's 65,535).
    qsizetype valeursParInstruction() const;

private:
    friend class InstructionPreparee;
    friend class LectureEnFlux;
    friend class InsertionParLots;
    // A statement's failure: the engine's text and the statement, never the values, which can be
    // passwords or personal data (the text reaches message boxes and the error log).
    static ErreurExecution echecInstruction(const QString& texte, const QString& sql, qsizetype valeurs);
    struct Gardee;
    QSqlQuery lancer(const QString& sql, const QVariantList& valeurs, bool enFlux, Envoi envoi);
    // Before anything else goes to the server: the streamed read still open on the connection, if any,
    // takes in the rows the server has yet to send (PostgreSQL cannot run a statement meanwhile; SQLite
    // only loses it when the connection closes: `fermeture`).
    void terminerFlux(bool fermeture = false);
    // The kept statement of that text, lent until the borrower gives it back; a text already lent gets a
    // statement of its own, dropped after use.
    std::shared_ptr<Gardee> preter(const QString& sql);
    std::shared_ptr<Gardee> preparer(const QString& sql);
    // Drops every kept statement while the connection is still there (Qt wants every query gone before
    // the connection goes).
    void oublierInstructions();
    // Closes and removes the connections lost and replaced.
    void oublierAnciennes();

    QString ouvrirSQLite(const ParametresConnexion& p);
    // `muet`, when given: set when nothing answers at the server's address (down, or out of reach).
    QString ouvrirPostgreSQL(const ParametresConnexion& p, int delaiConnexion, bool* muet);
    void echec(const QString& texte);
    // Whether the server connection is gone (PostgreSQL only; `lire`: first take in what the server sent
    // to the idle connection, its farewell when it went away).
    bool perdue(bool lire = false) const;
    // Before a statement: a broken transaction refuses it, a streamed read takes in its rows, and a
    // connection found lost outside a transaction is opened again.
    void avantEnvoi();
    // After a failed statement: false when the connection is sound (the server refused the statement); true
    // when it was lost and has been opened again, so that a read, or a statement the server cannot have
    // received (`envoyee` false), may run once more. Otherwise throws the failure that names what happened.
    bool repriseApresPerte(const QString& sql, Envoi envoi, bool envoyee, int essai);
    // The failure of a statement the engine refused: a lock another connection held past the bound is
    // said as such (VerrouOccupe), anything else with the engine's text.
    ErreurExecution refus(const QSqlError& erreur, const QString& sql, qsizetype valeurs) const;
    // "Connexion fermée" unless the connection is open, or was lost and could be opened again.
    void exigerOuverte(const QString& sql);

    QString m_nom;
    Moteur m_moteur = Moteur::SQLite;
    ParametresConnexion m_parametres;
    bool m_enTransaction = false;
    // The server was lost inside the open transaction: nothing of it was written, nothing more runs
    // until annuler().
    bool m_rompue = false;
    // Which opening of the program this is: a state read before a close never matches one after it. A
    // reconnection is a new opening.
    quint64 m_ouverture = 0;
    // The server went away and could not be reached again yet: the next statement tries.
    bool m_aRouvrir = false;
    // The QSqlDatabase names of connections lost and replaced, removed at close (a result still read
    // from one keeps it until then).
    QStringList m_anciens;
    // The kept statements by text, and the least recently used order among them.
    QHash<QString, std::shared_ptr<Gardee>> m_gardees;
    std::vector<std::weak_ptr<Gardee>> m_horsCache;
    quint64 m_usage = 0;
    // The streamed reads whose rows are still to come (on PostgreSQL one at most).
    std::vector<LectureEnFlux*> m_flux;
};

// A statement kept prepared on its connection: the first use of a text prepares it, later uses (this
// routine's next rows, the next hand-out) run it again with new values, up to 64 texts a connection, the
// least recently used going first. Each object borrows the statement for its lifetime: one borrower at a
// time, so that a routine that runs the same text while reading an earlier result of it gets a statement
// of its own. executer() has the checks, counting, trace and messages of Connexion::executer(); it
// finishes the previous result before it runs again, and the object finishes its last one when it goes.
// On PostgreSQL the whole result is fetched at once, so that the statements the reader runs meanwhile
// cannot cut it short. A run that fails has the statement prepared afresh at the next use; closing the
// connection drops them all (a borrower then gets "Connexion fermée").
class InstructionPreparee {
public:
    InstructionPreparee(Connexion& connexion, const QString& sql, Envoi envoi = Envoi::Ecriture);
    ~InstructionPreparee();
    InstructionPreparee(const InstructionPreparee&) = delete;
    InstructionPreparee& operator=(const InstructionPreparee&) = delete;
    // Runs it with these values, bound in order (the same number at every run); the query, for a
    // statement that returns rows.
    QSqlQuery& executer(const QVariantList& valeurs);
    // The first column of the first row, or a Null QVariant when there is none.
    QVariant valeurUnique(const QVariantList& valeurs);

private:
    Connexion& m_connexion;
    std::shared_ptr<Connexion::Gardee> m_gardee;
    Envoi m_envoi;
};

// The rows of one statement read as the server sends them: on PostgreSQL each row is converted while the
// next ones are still on their way, where Connexion::executer waits for the whole result. The statement
// runs, is counted and traced as executer() runs it (a connection lost before the first row is opened
// again and the read made again). The fields and their kinds are known before the first row. While it is
// open, any other statement on the connection (executer, a kept statement, a transaction's begin or end,
// closing) first takes the rows left into memory, and the reading goes on from there: nothing is lost.
// A failure met during the read, a connection lost midway included, is an ErreurExecution from
// suivant(), never a shorter result.
class LectureEnFlux {
public:
    LectureEnFlux(Connexion& connexion, const QString& sql, const QVariantList& valeurs = {});
    ~LectureEnFlux();
    LectureEnFlux(const LectureEnFlux&) = delete;
    LectureEnFlux& operator=(const LectureEnFlux&) = delete;

    const QSqlRecord& enregistrement() const { return m_enregistrement; }
    const QList<Valeurs::TypeColonne>& types() const { return m_types; }
    // Moves to the next row; false at the end.
    bool suivant() {
        if (!m_enMemoire && m_requete && m_requete->next())
            return true;
        return suivantHorsFlux();
    }
    // A value of the current row, as the driver gives it.
    QVariant valeur(int colonne) const {
        return m_enMemoire
                   ? m_memoire[static_cast<size_t>(m_position) * m_colonnes + static_cast<size_t>(colonne)]
                   : m_requete->value(colonne);
    }

private:
    friend class Connexion;
    bool suivantHorsFlux();
    // The rows not read yet, the current one first, taken into memory; the connection is free again.
    void mettreEnMemoire();
    // The statement's end: its failure, if any, thrown.
    void finir();

    Connexion* m_connexion;
    QString m_sql;
    std::optional<QSqlQuery> m_requete;
    QSqlRecord m_enregistrement;
    QList<Valeurs::TypeColonne> m_types;
    size_t m_colonnes = 0;
    bool m_enMemoire = false;
    std::vector<QVariant> m_memoire;
    // In memory: the current row, and how many there are.
    qsizetype m_position = -1;
    qsizetype m_rangsEnMemoire = 0;
    // The failure met while the rows were taken into memory, thrown when the reader reaches it.
    std::optional<ErreurExecution> m_echec;
};

// A write transaction that rolls back unless validated (scope exit, exception).
class TransactionEcriture {
public:
    explicit TransactionEcriture(Connexion& connexion, AttenteVerrou attente = AttenteVerrou::Bornee);
    ~TransactionEcriture();
    void valider();

private:
    Connexion& m_connexion;
    bool m_finie = false;
};

// The host and port of a PostgreSQL server text ("host", "host:port", "/socket/folder", "/folder:port").
void decomposerServeur(const QString& serveur, QString* hote, int* port);
