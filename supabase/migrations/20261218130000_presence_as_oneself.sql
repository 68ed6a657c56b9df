-- A writer is shown online under their own id only. The presence key a
-- client announces reaches this check as the trial message's payload key
-- where the service provides it; where it does not, the check falls back to
-- the writer's own id and still allows them to be present.
drop policy if exists social_presence_track on realtime.messages;
create policy social_presence_track on realtime.messages
  for insert to authenticated
  with check (
    realtime.topic() = 'social_presence'
    and extension = 'presence'
    and coalesce(payload ->> 'key', auth.uid()::text) = auth.uid()::text
  );
