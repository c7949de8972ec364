#pragma once

#include <QString>
#include <QStringView>

// Quoting for the few places where a name or a literal must become part of SQL text (DDL,
// names read from a file's sqlite_master). Values of statements are always bound instead.
namespace sqlquote {

// An identifier in double quotes, any '"' inside doubled: table "a""b".
QString identifier(QStringView name);

// A text literal in single quotes, any '\'' inside doubled: 'it''s'.
QString text(QStringView value);

}  // namespace sqlquote
