-- An event whose end date has passed is closed by whoever opens it first:
-- the detail view of any writer who can see the event marks it finished.
-- Such a caller may make exactly that change and nothing else; every other
-- edit of an event stays with its creator and co-hosts.

drop policy if exists events_update_auto_end on public.events;
create policy events_update_auto_end on public.events
  for update to authenticated
  using (app_private.can_read_event(id)
         and lower(status) = 'active' and end_date is not null and end_date < now())
  with check (status = 'finished');

create or replace function app_private.check_event_write()
returns trigger
language plpgsql
security definer
set search_path = pg_catalog
as $$
declare
  v_password text := nullif(btrim(coalesce(new.password, '')), '');
begin
  if tg_op = 'INSERT' then
    if auth.uid() is not null and new.status <> 'active' then
      raise exception 'a new event is active' using errcode = '23514';
    end if;
    new.has_password := v_password is not null;
  else
    if lower(old.status) <> 'active' and new.status is distinct from old.status then
      raise exception 'a finished or cancelled event cannot change its status' using errcode = '23514';
    end if;
    if auth.uid() is not null and not app_private.is_event_manager(old.id) then
      -- Not a manager: only the automatic end of an event past its end date.
      if not (lower(old.status) = 'active' and new.status = 'finished'
              and old.end_date is not null and old.end_date < now()
              and v_password is null
              and (to_jsonb(new) - array['status', 'updated_at', 'password', 'has_password'])
                  = (to_jsonb(old) - array['status', 'updated_at', 'password', 'has_password'])) then
        raise exception 'only the event organisers can change the event' using errcode = '42501';
      end if;
    end if;
    new.has_password := old.has_password or v_password is not null;
  end if;
  new.password := null;
  if v_password is not null then
    insert into app_private.event_secrets (event_id, password_hash, updated_at)
    values (new.id, extensions.crypt(v_password, extensions.gen_salt('bf', 10)), now())
    on conflict (event_id) do update
      set password_hash = excluded.password_hash, updated_at = excluded.updated_at;
  end if;
  return new;
end;
$$;
