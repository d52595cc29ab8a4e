# The schema embedded for the host tool, the tests and the fuzz targets: schema/mgnt.sql turned
# into a C++ source that defines dectlia::schema::kSql (embed_schema.cmake), compiled into the
# static library TARGET with the schema's header folder. Shared by the main build and the fuzz
# build, so that both embed the one schema alike.
set(DECTLIA_SCHEMA_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

function(dectlia_add_schema_library target)
  set(schema ${DECTLIA_SCHEMA_ROOT}/schema/mgnt.sql)
  set(script ${DECTLIA_SCHEMA_ROOT}/cmake/embed_schema.cmake)
  set(source ${PROJECT_BINARY_DIR}/schema_sql.cpp)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DSCHEMA=${schema} -DOUTPUT=${source} -P ${script}
    DEPENDS ${schema} ${script})
  add_library(${target} STATIC ${source})
  target_include_directories(${target} PUBLIC ${DECTLIA_SCHEMA_ROOT}/schema)
endfunction()
