#include "AtomicFile.h"

#include <QSaveFile>

bool OpenAtomicFile(QSaveFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool CommitAtomicFile(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    if (file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    return file.error() == QFileDevice::NoError;
}

bool WriteFileAtomically(const QString& fileName, const QByteArray& data, QString* error)
{
    QSaveFile file(fileName);
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    };
    if (!OpenAtomicFile(file))
        return fail();
    if (file.write(data) != data.size())
        return fail();
    if (!CommitAtomicFile(file)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
