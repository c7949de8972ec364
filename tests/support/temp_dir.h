#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A temporary folder that exists for the lifetime of a test.
class TempDirTest : public ::testing::Test {
protected:
    QTemporaryDir tempDir;
    QString path(const QString& name) const { return tempDir.filePath(name); }
};
