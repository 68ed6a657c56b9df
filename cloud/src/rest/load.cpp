/*
 * Reads the tables, foreign keys, functions and type names that planning needs with one SQL
 * statement and hands the resulting JSON text to the catalogue's parser. The SQL does all the
 * shaping, so the C++ only checks that one row came back. Column lists are aggregated in a fixed
 * order: table columns by attribute number, key columns by their position in the key. Because of
 * that, entry i of a foreign key's columns pairs with entry i of its referenced columns, which the
 * planner relies on when it builds joins.
 */
#include "rest/load.hpp"

namespace nerith::rest {

namespace {

// One round trip: the whole description of schema `public` as a JSON document that
// catalogue::from_json reads. Defaults are kept as PostgreSQL prints them so an insert with
// missing=default can evaluate them per row; identity columns get their sequence's nextval.
constexpr const char* catalogue_sql = R"sql(
SELECT json_build_object(
  'tables', COALESCE((
    SELECT json_agg(json_build_object(
      'name', c.relname,
      'kind', c.relkind,
      'columns', (
        SELECT COALESCE(json_agg(json_build_object(
          'name', a.attname,
          'type', format_type(a.atttypid, a.atttypmod),
          'notnull', a.attnotnull,
          'generated', a.attgenerated <> '',
          'default', CASE
             WHEN a.attidentity <> '' THEN 'nextval(' || quote_literal(pg_get_serial_sequence(
               format('%I.%I', n.nspname, c.relname), a.attname)) || '::regclass)'
             WHEN a.attgenerated <> '' THEN NULL
             ELSE pg_get_expr(d.adbin, d.adrelid) END
        ) ORDER BY a.attnum), '[]'::json)
        FROM pg_attribute a
        LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
        WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
      'pk', (
        SELECT json_agg(a.attname ORDER BY k.i)
        FROM pg_index x
        CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(num, i)
        JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.num
        WHERE x.indrelid = c.oid AND x.indisprimary),
      'uniques', (
        SELECT COALESCE(json_agg(u.cols), '[]'::json)
        FROM (
          SELECT (SELECT json_agg(a.attname ORDER BY k.i)
                  FROM unnest(x.indkey::int2[]) WITH ORDINALITY AS k(num, i)
                  JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.num) AS cols
          FROM pg_index x
          WHERE x.indrelid = c.oid AND x.indisunique AND x.indpred IS NULL AND x.indexprs IS NULL
        ) u)
    ))
    FROM pg_class c
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'f', 'p')), '[]'::json),
  'fks', COALESCE((
    SELECT json_agg(json_build_object(
      'name', con.conname,
      'table', c.relname,
      'columns', (SELECT json_agg(a.attname ORDER BY k.i)
                  FROM unnest(con.conkey) WITH ORDINALITY AS k(num, i)
                  JOIN pg_attribute a ON a.attrelid = con.conrelid AND a.attnum = k.num),
      'ref_table', fc.relname,
      'ref_columns', (SELECT json_agg(a.attname ORDER BY k.i)
                      FROM unnest(con.confkey) WITH ORDINALITY AS k(num, i)
                      JOIN pg_attribute a ON a.attrelid = con.confrelid AND a.attnum = k.num)))
    FROM pg_constraint con
    JOIN pg_class c ON c.oid = con.conrelid
    JOIN pg_namespace n ON n.oid = c.relnamespace
    JOIN pg_class fc ON fc.oid = con.confrelid
    JOIN pg_namespace fn ON fn.oid = fc.relnamespace
    WHERE con.contype = 'f' AND n.nspname = 'public' AND fn.nspname = 'public'), '[]'::json),
  'functions', COALESCE((
    SELECT json_agg(json_build_object(
      'name', p.proname,
      'volatility', p.provolatile,
      'set', p.proretset,
      'kind', CASE
         WHEN p.prorettype = 'void'::regtype THEN 'void'
         WHEN t.typtype = 'c' THEN 'composite'
         WHEN p.prorettype = 'record'::regtype
              AND p.proargmodes && ARRAY['o', 't', 'b']::"char"[] THEN 'composite'
         ELSE 'scalar' END,
      'type', CASE WHEN t.typtype = 'c' AND tn.nspname = 'public' THEN t.typname::text
                   ELSE format_type(p.prorettype, NULL) END,
      'args', (
        SELECT COALESCE(json_agg(json_build_object(
          'name', COALESCE(x.name, ''),
          'type', format_type(x.type, NULL),
          'default', x.in_pos > p.pronargs - p.pronargdefaults) ORDER BY x.ord), '[]'::json)
        FROM (
          SELECT z.*, row_number() OVER (ORDER BY z.ord) AS in_pos
          FROM unnest(COALESCE(p.proallargtypes, p.proargtypes::oid[]), p.proargmodes, p.proargnames)
               WITH ORDINALITY AS z(type, mode, name, ord)
          WHERE COALESCE(z.mode, 'i') IN ('i', 'b', 'v')
        ) x),
      'columns', CASE
         WHEN t.typtype = 'c' THEN (
           SELECT COALESCE(json_agg(json_build_object(
             'name', a.attname, 'type', format_type(a.atttypid, a.atttypmod)) ORDER BY a.attnum), '[]'::json)
           FROM pg_attribute a
           WHERE a.attrelid = t.typrelid AND a.attnum > 0 AND NOT a.attisdropped)
         ELSE (
           SELECT COALESCE(json_agg(json_build_object(
             'name', z.name, 'type', format_type(z.type, NULL)) ORDER BY z.ord), '[]'::json)
           FROM unnest(p.proallargtypes, p.proargmodes, p.proargnames)
                WITH ORDINALITY AS z(type, mode, name, ord)
           WHERE z.mode IN ('o', 't', 'b')) END
    ))
    FROM pg_proc p
    JOIN pg_namespace pn ON pn.oid = p.pronamespace
    JOIN pg_type t ON t.oid = p.prorettype
    JOIN pg_namespace tn ON tn.oid = t.typnamespace
    WHERE pn.nspname = 'public' AND p.prokind = 'f'), '[]'::json),
  'types', (
    SELECT json_agg(DISTINCT t.typname)
    FROM pg_type t
    WHERE t.typnamespace IN ('pg_catalog'::regnamespace, 'public'::regnamespace)
      AND t.typtype IN ('b', 'd', 'e', 'r', 'm') AND t.typname NOT LIKE '\_%')
)::text
)sql";

}  // namespace

// Unique lists leave out partial and expression indexes, because those do not prove that plain
// columns are unique; the planner uses the lists to decide between one row and many, and to check
// upsert targets. An argument counts as having a default by its position among the inputs: with
// three inputs and one default, only position 3 is greater than 3 - 1. Type names that start with
// an underscore are left out, which drops PostgreSQL's internal array names, so array casts are
// handled by their [] suffix instead.
common::result<catalogue, std::string> load_catalogue(db::connection& conn) {
  auto rows = conn.exec(catalogue_sql);
  // The database's own message is kept behind a prefix, so the caller can tell a failed query from
  // a document that could not be read.
  if (!rows) return common::fail("reading the schema failed: " + rows.error().message);
  // The outer SELECT has no FROM and so gives one row even for an empty schema, where COALESCE
  // turns the missing table, key and function lists into []. The check also guards the read of row
  // 0 below.
  if (rows->count() != 1) return common::fail(std::string("reading the schema returned no row"));
  // The statement casts its single column to text, so this is the JSON itself. The parser's result
  // is returned as it is, errors included.
  return catalogue::from_json(rows->value(0, 0));
}

}  // namespace nerith::rest
