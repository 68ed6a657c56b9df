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

-- For one changed row and a list of subscribers (role + JWT claims each), tells which of them
-- may SELECT that row under the table's policies. For a delete the old row is put back first,
-- with triggers and foreign keys off; the caller runs this in a transaction it rolls back, so
-- the row never really returns. Each check runs in its own subtransaction: a policy that fails
-- for one subscriber hides the row from that subscriber only.
create or replace function realtime.nerith_visible(p_schema text, p_table text, p_deleted boolean,
                                                   p_row jsonb, p_roles text[], p_claims text[])
returns boolean[]
language plpgsql as $$
declare
  rel regclass := format('%I.%I', p_schema, p_table)::regclass;
  pk_cols text[];
  cond text;
  cols text;
  seen boolean;
  pk_only jsonb;
  answer boolean[] := '{}';
  n int := coalesce(array_length(p_roles, 1), 0);
begin
  select array_agg(a.attname::text order by a.attnum) into pk_cols
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
   where i.indrelid = rel and i.indisprimary;
  if pk_cols is null then
    -- Without a key there is no way to name the row: nobody gets it.
    return array_fill(false, array[n]);
  end if;
  -- Key columns are never null, so plain equality names the row, and unlike IS NOT DISTINCT
  -- FROM it lets each check find it through the key's index instead of scanning the table.
  select string_agg(format('t.%1$I = r.%1$I', c), ' and ') into cond
    from unnest(pk_cols) c;
  -- Each caller's check looks the row up by its key alone; reading the whole changed row
  -- (a long chapter) once per caller would cost more than the checks themselves.
  select jsonb_object_agg(c, p_row -> c) into pk_only from unnest(pk_cols) c;
  if p_deleted then
    select string_agg(quote_ident(attname), ', ' order by attnum) into cols
      from pg_attribute where attrelid = rel and attnum > 0 and not attisdropped and attgenerated = '';
    perform set_config('session_replication_role', 'replica', true);
    begin
      execute format('insert into %s (%s) overriding system value select %s from jsonb_populate_record(null::%s, $1)',
                     rel, cols, cols, rel) using p_row;
    exception when others then
      null;  -- a row with that key exists again; it stands in for the old one
    end;
    perform set_config('session_replication_role', 'origin', true);
  end if;
  for i in 1 .. n loop
    begin
      perform set_config('role', p_roles[i], true);
      perform set_config('request.jwt.claims', p_claims[i], true);
      perform set_config('request.jwt.claim.role', p_roles[i], true);
      perform set_config('request.jwt.claim.sub', coalesce(p_claims[i]::jsonb ->> 'sub', ''), true);
      execute format('select exists (select 1 from %s t, jsonb_populate_record(null::%s, $1) r where %s)',
                     rel, rel, cond) into seen using pk_only;
      perform set_config('role', 'none', true);
    exception when others then
      seen := false;
    end;
    answer := answer || coalesce(seen, false);
  end loop;
  return answer;
end
$$;
revoke all on function realtime.nerith_visible(text, text, boolean, jsonb, text[], text[]) from public;

-- The same check for several inserted or updated rows of one table at once: for each caller, a
-- text of 't' and 'f', one letter per row in the order given. A backlog of changes then costs one
-- check per caller, not one per caller and row. Run inside a transaction the caller rolls back.
create or replace function realtime.nerith_visible_rows(p_schema text, p_table text, p_rows jsonb,
                                                        p_roles text[], p_claims text[])
returns text[]
language plpgsql as $$
declare
  rel regclass := format('%I.%I', p_schema, p_table)::regclass;
  pk_cols text[];
  cond text;
  keys jsonb;
  seen text;
  answer text[] := '{}';
  n int := coalesce(array_length(p_roles, 1), 0);
  m int := jsonb_array_length(p_rows);
begin
  select array_agg(a.attname::text order by a.attnum) into pk_cols
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any (i.indkey)
   where i.indrelid = rel and i.indisprimary;
  if pk_cols is null or m = 0 then
    return array_fill(repeat('f', m), array[n]);
  end if;
  select string_agg(format('t.%1$I = r.%1$I', c), ' and ') into cond from unnest(pk_cols) c;
  select jsonb_agg((select jsonb_object_agg(c, e.v -> c) from unnest(pk_cols) c) order by e.n)
    into keys from jsonb_array_elements(p_rows) with ordinality e(v, n);
  for i in 1 .. n loop
    begin
      perform set_config('role', p_roles[i], true);
      perform set_config('request.jwt.claims', p_claims[i], true);
      perform set_config('request.jwt.claim.role', p_roles[i], true);
      perform set_config('request.jwt.claim.sub', coalesce(p_claims[i]::jsonb ->> 'sub', ''), true);
      execute format('select string_agg(case when exists (select 1 from %s t where %s) then ''t'' else ''f'' end, '''' order by k.n) '
                     'from jsonb_array_elements($1) with ordinality k(v, n), jsonb_populate_record(null::%s, k.v) r',
                     rel, cond, rel) into seen using keys;
      perform set_config('role', 'none', true);
    exception when others then
      seen := null;
    end;
    answer := answer || coalesce(seen, repeat('f', m));
  end loop;
  return answer;
end
$$;
revoke all on function realtime.nerith_visible_rows(text, text, jsonb, text[], text[]) from public;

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

-- May this caller join the private channel `p_topic`? True when the policies on
-- realtime.messages let it read a message of that topic. Run inside a rolled-back transaction.
create or replace function realtime.nerith_can_join(p_topic text, p_role text, p_claims text)
returns boolean
language plpgsql as $$
declare
  allowed boolean := false;
begin
  perform set_config('realtime.topic', p_topic, true);
  insert into realtime.messages (topic, extension, private) values (p_topic, 'broadcast', true);
  begin
    perform set_config('role', p_role, true);
    perform set_config('request.jwt.claims', p_claims, true);
    perform set_config('request.jwt.claim.role', p_role, true);
    perform set_config('request.jwt.claim.sub', coalesce(p_claims::jsonb ->> 'sub', ''), true);
    select exists (select 1 from realtime.messages m where m.topic = p_topic) into allowed;
    perform set_config('role', 'none', true);
  exception when others then
    allowed := false;
  end;
  return allowed;
end
$$;
revoke all on function realtime.nerith_can_join(text, text, text) from public;
