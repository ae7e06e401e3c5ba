$ErrorActionPreference = 'Stop'
try { [Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12 } catch { }
$request = @{
    Uri = $env:TWK_BASE_URL + '/v1/models'
    Headers = @{ 'x-api-key' = $env:TWK_APIKEY }
    TimeoutSec = 15
    UseBasicParsing = $true
    # The key goes to the gateway only. With no redirection allowed, 5.1
    # stops with MaximumRedirectExceeded and 7 with the 3xx status
    # (PowerShell issues 6157 and 20964): both land in the catch below.
    MaximumRedirection = 0
}
# From PowerShell 7.4 on, -TimeoutSec bounds only the connection.
if ((Get-Command Invoke-WebRequest).Parameters.ContainsKey('OperationTimeoutSeconds')) {
    $request['OperationTimeoutSeconds'] = 15
}
try {
    $response = Invoke-WebRequest @request
} catch {
    $status = 0
    if ($null -ne $_.Exception.Response) { $status = [int]$_.Exception.Response.StatusCode }
    if ($status -eq 401 -or $status -eq 403) { exit 4 }
    # No answer at all: no network, no name, a refused connection, a time-out.
    if ($status -eq 0) { exit 5 }
    exit 0
}
if ([int]$response.StatusCode -ge 300) { exit 0 }

# Only a JSON reply is an answer: a proxy's or portal's page is not.
$content = $response.Content
if ($content -is [byte[]]) { $content = [Text.Encoding]::UTF8.GetString($content) }
try { $reply = ConvertFrom-Json -InputObject $content } catch { exit 0 }
if ($null -eq $reply) { exit 0 }
$ids = @($reply.data | ForEach-Object { [string]$_.id })
if (@($ids | Where-Object { $_ -like '*deepseek*' }).Count -gt 0) { exit 0 }
exit 3
