-- Word tallies belong to the writer who typed them: nobody else reads them,
-- not even the project's owner, and the statistics a writer sees are their
-- own words only.
drop policy if exists writing_sessions_select on public.writing_sessions;
create policy writing_sessions_select on public.writing_sessions
  for select to authenticated
  using (user_id = auth.uid());

-- The caller's words per day, summed by the server. A heavy writer has more
-- tallies than one answer may carry; a sum read in one value is complete
-- however many rows lie behind it. Runs as the caller, so the row rules
-- above decide what is summed.
create or replace function public.writing_history(p_project_id uuid default null)
returns jsonb
language sql
stable
security invoker
set search_path = public, pg_temp
as $$
  select coalesce(
    jsonb_agg(jsonb_build_object('session_date', d.session_date, 'words_added', d.words)
              order by d.session_date),
    '[]'::jsonb)
  from (
    select ws.session_date, sum(ws.words_added)::bigint as words
    from public.writing_sessions ws
    where ws.user_id = auth.uid()
      and (p_project_id is null or ws.project_id = p_project_id)
    group by ws.session_date
  ) d;
$$;

revoke all on function public.writing_history(uuid) from public, anon;
grant execute on function public.writing_history(uuid) to authenticated, service_role;
