# cmake -DSQL_FILE=... -DTEMPLATE=... -DOUTPUT=... -P EmbedSql.cmake
# Writes OUTPUT from TEMPLATE with @SQL_TEXT@ replaced by the file's text,
# which ends up inside a C++ raw string literal.
file(READ ${SQL_FILE} SQL_TEXT)
string(FIND "${SQL_TEXT}" ")melvornsql\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${SQL_FILE} holds the raw-string delimiter )melvornsql\"")
endif()
file(READ ${TEMPLATE} template)
string(CONFIGURE "${template}" generated @ONLY)
file(WRITE ${OUTPUT} "${generated}")
