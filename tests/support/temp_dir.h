#pragma once

#include <gtest/gtest.h>
#include <QTemporaryDir>

// A temporary folder that exists for the lifetime of a test.
class TempDirTest : public ::testing::Test {
protected:
    QTemporaryDir tempDir;
    QString path(const QString& name) const { return tempDir.filePath(name); }
};
