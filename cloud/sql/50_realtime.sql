-- Row-change capture for realtime subscribers. A trigger on each watched table copies the whole
-- changed row (old and new) into realtime.nerith_changes and wakes the cloud with a NOTIFY that
-- carries no data: NOTIFY payloads stop at 8000 bytes, the table has no such limit, and rows
-- that wait in it survive a lost listener connection until the cloud reads and removes them.
-- Because the trigger sees the complete OLD row, deletes carry every column (project_id of a
-- removed membership included) without changing any table's replica identity.
-- Applied on every start: every statement here must be safe to repeat.
create schema if not exists realtime;

create table if not exists realtime.nerith_changes (
  id bigserial primary key,
  schema_name text not null,
  table_name text not null,
  change_type text not null,
  record jsonb,
  old_record jsonb,
  commit_timestamp text not null
);

-- Tables someone is subscribed to; the trigger does nothing for the others.
create table if not exists realtime.nerith_watched (
  schema_name text not null,
  table_name text not null,
  primary key (schema_name, table_name)
);

revoke all on realtime.nerith_changes, realtime.nerith_watched from public;

create or replace function realtime.nerith_capture() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  if not exists (select 1 from realtime.nerith_watched w
                 where w.schema_name = tg_table_schema and w.table_name = tg_table_name) then
    return null;
  end if;
  insert into realtime.nerith_changes (schema_name, table_name, change_type, record, old_record,
                                       commit_timestamp)
  values (tg_table_schema, tg_table_name, tg_op,
          case when tg_op <> 'DELETE' then to_jsonb(new) end,
          case when tg_op <> 'INSERT' then to_jsonb(old) end,
          to_char(clock_timestamp() at time zone 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'));
  -- Identical notifications of one transaction fold into one, delivered at commit.
  perform pg_notify('nerith_realtime', '');
  return null;
end
$$;
revoke all on function realtime.nerith_capture() from public;

-- Starts capturing a table (or, with '*', every published table of a schema) if it belongs to
-- the realtime publication. Answers 'ok', 'missing' or 'not_published'.
create or replace function realtime.nerith_watch(p_schema text, p_table text) returns text
language plpgsql set search_path = pg_catalog as $$
declare
  t record;
  found_any boolean := false;
begin
  if p_schema in ('realtime', 'pg_catalog', 'information_schema') then
    return 'not_published';
  end if;
  for t in
    select c.oid as rel, c.relname
      from pg_class c join pg_namespace n on n.oid = c.relnamespace
     where n.nspname = p_schema and (p_table = '*' or c.relname = p_table) and c.relkind in ('r', 'p')
       and exists (select 1 from pg_publication p
                    where p.pubname = 'supabase_realtime'
                      and (p.puballtables or exists (
                            select 1 from pg_publication_tables pt
                             where pt.pubname = p.pubname and pt.schemaname = p_schema
                               and pt.tablename = c.relname)))
  loop
    found_any := true;
    if not exists (select 1 from pg_trigger where tgrelid = t.rel and tgname = 'nerith_realtime_capture') then
      begin
        execute format('create trigger nerith_realtime_capture after insert or update or delete on %I.%I '
                       'for each row execute function realtime.nerith_capture()', p_schema, t.relname);
      exception when duplicate_object then
        null;  -- another subscription created it a moment ago
      end;
    end if;
    insert into realtime.nerith_watched values (p_schema, t.relname) on conflict do nothing;
  end loop;
  if found_any then
    return 'ok';
  end if;
  if p_table <> '*' and not exists (select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace
                                     where n.nspname = p_schema and c.relname = p_table) then
    return 'missing';
  end if;
  return 'not_published';
end
$$;
revoke all on function realtime.nerith_watch(text, text) from public;

-- Earlier shapes of the visibility check, replaced by the functions below.
drop function if exists realtime.nerith_visible(text, text, boolean, jsonb, text[], text[]);
drop function if exists realtime.nerith_visible_rows(text, text, jsonb, text[], text[]);

-- Which callers may SELECT which rows of one table? `p_keys` names the rows by their primary
-- keys, in order; the answer holds, per caller (a role and its JWT claims), one 't' or 'f' per
-- row.
--
-- When every subscriber is a different writer, one change means one check per subscriber, so
-- the cost of a single check decides the delay. Planning the lookup anew for each caller cost
-- far more than running it; it is now prepared once per connection, named after its own text
-- (a renamed or re-keyed table gets a fresh statement), and every caller runs that one plan
-- under its own claims. PostgreSQL re-plans a prepared statement by itself when the table or
-- its policies change or the current role differs from the one it was planned for, so a reused
-- plan never applies another role's policies; claims are read when the plan runs. Each check
-- still runs in its own subtransaction: a policy that fails for one caller hides the rows from
-- that caller only. Run inside a transaction the caller rolls back.
create or replace function realtime.nerith_judge(p_rel regclass, p_keys jsonb, p_roles text[],
                                                 p_claims text[])
returns text[]
language plpgsql as $$
declare
  pk_cols text[];
  pk_types text[];
  target text;
  lookup text;
  lookup_name text;
  key_values text[];
  run_lookup text;
  seen text;
  answer text[] := '{}';
  n int := coalesce(array_length(p_roles, 1), 0);
  m int := jsonb_array_length(p_keys);
  nobody text[] := array_fill(repeat('f', m), array[n]);
begin
  select array_agg(a.attname::text order by a.attnum),
         array_agg(pg_catalog.format_type(a.atttypid, a.atttypmod) order by a.attnum)
    into pk_cols, pk_types
    from pg_catalog.pg_index i
    join pg_catalog.pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
   where i.indrelid = p_rel and i.indisprimary;
  if pk_cols is null or m = 0 then
    -- Without a key there is no way to name the row: nobody gets it.
    return nobody;
  end if;
  -- Fully qualified: a prepared statement is parsed again under whatever search_path is
  -- current when it is re-planned, and its name must stand for one meaning only.
  select format('%I.%I', n.nspname, c.relname) into target
    from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace
   where c.oid = p_rel;
  -- Key columns are never null, so plain equality names the row, and unlike IS NOT DISTINCT
  -- FROM it lets each check find it through the key's index instead of scanning the table.
  if m = 1 then
    -- One row, the usual case: its key values as parameters of their own types make the
    -- smallest plan. They travel as their canonical text, which each type reads back exactly.
    select format('(%s) as select case when exists (select 1 from %s t where %s) '
                  'then ''t'' else ''f'' end',
                  string_agg(ty, ', ' order by o), target,
                  string_agg(format('t.%I = $%s', c, o), ' and ' order by o))
      into lookup from unnest(pk_cols, pk_types) with ordinality k(c, ty, o);
    execute format('select array[%s] from pg_catalog.jsonb_populate_record(null::%s, $1) r',
                   (select string_agg(format('r.%I::text', c), ', ') from unnest(pk_cols) c),
                   target)
      into key_values using p_keys -> 0;
  else
    select format('(jsonb) as select pg_catalog.string_agg(case when exists '
                  '(select 1 from %s t where %s) then ''t'' else ''f'' end, '''' order by k.n) '
                  'from pg_catalog.jsonb_array_elements($1) with ordinality k(v, n), '
                  'pg_catalog.jsonb_populate_record(null::%s, k.v) r',
                  target, string_agg(format('t.%1$I = r.%1$I', c), ' and '), target)
      into lookup from unnest(pk_cols) c;
  end if;
  lookup_name := 'nerith_rt_' || md5(lookup);
  if not exists (select 1 from pg_catalog.pg_prepared_statements p where p.name = lookup_name) then
    begin
      execute format('prepare %I %s', lookup_name, lookup);
    exception when others then
      return nobody;  -- rows that cannot be looked up are shown to nobody
    end;
  end if;
  if m = 1 then
    select format('execute %I(%s)', lookup_name, string_agg(quote_nullable(v), ', ' order by o))
      into run_lookup from unnest(key_values) with ordinality k(v, o);
  else
    run_lookup := format('execute %I(%L)', lookup_name, p_keys);
  end if;
  -- How much the lookup costs does not depend on whose claims it runs under: one generic plan
  -- serves every caller instead of a custom plan made for each.
  perform set_config('plan_cache_mode', 'force_generic_plan', true);
  for i in 1 .. n loop
    begin
      perform set_config('role', p_roles[i], true);
      perform set_config('request.jwt.claims', p_claims[i], true),
              set_config('request.jwt.claim.role', p_roles[i], true),
              set_config('request.jwt.claim.sub', coalesce(p_claims[i]::jsonb ->> 'sub', ''), true);
      execute run_lookup into seen;
      perform set_config('role', 'none', true);
    exception when others then
      seen := null;
    end;
    answer := answer || coalesce(seen, repeat('f', m));
  end loop;
  return answer;
end
$$;
revoke all on function realtime.nerith_judge(regclass, jsonb, text[], text[]) from public;

-- The check for a run of changes to one table: several inserted or updated rows, or a single
-- deleted one. A backlog of changes then costs one check per caller, not one per caller and
-- row. For a delete the old row is put back first, with triggers and foreign keys off. All of
-- it is undone before the answer returns, the put-back row and anything a policy may have
-- written included, so the call needs no transaction of its own around it.
create or replace function realtime.nerith_visible_rows(p_schema text, p_table text,
                                                        p_deleted boolean, p_rows jsonb,
                                                        p_roles text[], p_claims text[])
returns text[]
language plpgsql as $$
declare
  rel regclass := format('%I.%I', p_schema, p_table)::regclass;
  cols text;
  keys jsonb;
  answer text[];
begin
  begin
    if p_deleted then
      select string_agg(quote_ident(attname), ', ' order by attnum) into cols
        from pg_catalog.pg_attribute
       where attrelid = rel and attnum > 0 and not attisdropped and attgenerated = '';
      perform set_config('session_replication_role', 'replica', true);
      begin
        execute format('insert into %s (%s) overriding system value '
                       'select %s from pg_catalog.jsonb_populate_record(null::%s, $1)',
                       rel, cols, cols, rel) using p_rows -> 0;
      exception when others then
        null;  -- a row with that key exists again; it stands in for the old one
      end;
      perform set_config('session_replication_role', 'origin', true);
    end if;
    -- Each caller's check looks the rows up by their keys alone; reading whole changed rows (a
    -- long chapter) once per caller would cost more than the checks themselves.
    select coalesce(jsonb_agg((select jsonb_object_agg(a.attname, e.v -> a.attname::text)
                                 from pg_catalog.pg_index i
                                 join pg_catalog.pg_attribute a
                                   on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
                                where i.indrelid = rel and i.indisprimary)
                              order by e.n), '[]')
      into keys from jsonb_array_elements(p_rows) with ordinality e(v, n);
    answer := realtime.nerith_judge(rel, keys, p_roles, p_claims);
    -- Leaving the block through an error rolls back everything done inside it.
    raise exception using errcode = 'NRT01';
  exception when sqlstate 'NRT01' then
    null;
  end;
  return answer;
end
$$;
revoke all on function realtime.nerith_visible_rows(text, text, boolean, jsonb, text[], text[]) from public;

-- Broadcast and presence messages of private channels: their policies decide who may join.
create table if not exists realtime.messages (
  id bigserial primary key,
  topic text not null,
  extension text not null,
  payload jsonb,
  event text,
  private boolean default false,
  inserted_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
alter table realtime.messages enable row level security;

create or replace function realtime.topic() returns text
language sql stable as $$ select nullif(current_setting('realtime.topic', true), '') $$;

grant usage on schema realtime to anon, authenticated, service_role;
grant select, insert on realtime.messages to anon, authenticated, service_role;
grant execute on function realtime.topic() to anon, authenticated, service_role;

-- Writes are tried as the caller, so the row needs a fresh id the caller may draw.
grant usage on sequence realtime.messages_id_seq to anon, authenticated, service_role;

-- What a caller may do on the private channel `p_topic`, as four letters 't' or 'f': read its
-- broadcasts, read its presence, send a broadcast, announce a presence under `p_presence_key`.
-- Reading means the policies let the caller see a message of that topic and extension;
-- writing means they let the caller insert one. A presence message carries the key it
-- announces as payload->>'key', so a policy can tie the key to the caller. Every attempt runs
-- in a subtransaction of its own and the caller rolls the whole transaction back: no message
-- is ever kept.
drop function if exists realtime.nerith_can_join(text, text, text);
create or replace function realtime.nerith_channel_rights(p_topic text, p_role text,
                                                          p_claims text, p_presence_key text)
returns text
language plpgsql as $$
declare
  rights text := '';
  ext text;
  allowed boolean;
begin
  perform set_config('realtime.topic', p_topic, true);
  perform set_config('request.jwt.claims', p_claims, true);
  perform set_config('request.jwt.claim.role', p_role, true);
  perform set_config('request.jwt.claim.sub', coalesce(p_claims::jsonb ->> 'sub', ''), true);
  insert into realtime.messages (topic, extension, private)
  values (p_topic, 'broadcast', true), (p_topic, 'presence', true);
  foreach ext in array array['broadcast', 'presence'] loop
    begin
      perform set_config('role', p_role, true);
      select exists (select 1 from realtime.messages m
                     where m.topic = p_topic and m.extension = ext) into allowed;
      perform set_config('role', 'none', true);
    exception when others then
      allowed := false;
    end;
    rights := rights || case when allowed then 't' else 'f' end;
  end loop;
  foreach ext in array array['broadcast', 'presence'] loop
    begin
      perform set_config('role', p_role, true);
      insert into realtime.messages (topic, extension, event, payload, private)
      values (p_topic, ext, case when ext = 'presence' then 'track' end,
              case when ext = 'presence' then jsonb_build_object('key', p_presence_key) end,
              true);
      perform set_config('role', 'none', true);
      allowed := true;
    exception when others then
      allowed := false;
    end;
    rights := rights || case when allowed then 't' else 'f' end;
  end loop;
  return rights;
end
$$;
revoke all on function realtime.nerith_channel_rights(text, text, text, text) from public;
